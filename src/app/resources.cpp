/*
 * Holds the program's resources as constant tables and builds platform objects from them on
 * request. Dialog templates are handed out as they stand. Menus and soft-key bars are built from
 * tables keyed by id: a bar's keys take their labels from the string table, and a key that has a
 * menu takes its items from the menu table. Every lookup uses the same linear search by id, and a
 * missing id at any level makes the whole result empty. The icon is painted from a grid of
 * letters, one letter per pixel.
 */
#include "app/resources.h"

#include <algorithm>
#include <span>

namespace qv::app {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;
using platform::DialogTemplate;
using platform::kNoControlId;
using platform::kStyleCentred;
using platform::kStyleMultiline;

// ---- dialog templates (positions and sizes in dialog units) ----

constexpr ControlTemplate kAboutControls[] = {
    {ControlKind::Static, kAboutNameText, 4, 4, 117, 14, u"Quorvane", kStyleCentred},
    {ControlKind::Static, kAboutVersionText, 4, 19, 117, 8, u"Version 0.1", kStyleCentred},
    {ControlKind::Static, kNoControlId, 4, 30, 117, 16,
     u"A skinnable audio player for pocket computers", kStyleCentred},
    {ControlKind::Static, kAboutMp3CreditText, 4, 50, 117, 8, u"MP3 decoding: libmad",
     kStyleCentred},
    {ControlKind::Static, kNoControlId, 4, 58, 117, 8, u"(c) Underbit Technologies, Inc.",
     kStyleCentred},
    {ControlKind::Static, kNoControlId, 4, 69, 117, 8, u"Ogg Vorbis decoding: Tremor",
     kStyleCentred},
    {ControlKind::Static, kNoControlId, 4, 77, 117, 8, u"(c) Xiph.Org Foundation", kStyleCentred},
    {ControlKind::DefaultButton, kAboutOkButton, 38, 90, 50, 14, u"OK"},
};

// Each control row gives kind, id, x, y, width and height in dialog units, then optional text and
// style. A row with kNoControlId is a fixed label that no code addresses.
constexpr ControlTemplate kSleepModeControls[] = {
    {ControlKind::Static, kSleepMinutesText, 4, 3, 116, 12, u"30 minutes", kStyleCentred},
    {ControlKind::Slider, kSleepSlider, 4, 15, 116, 17},
    {ControlKind::CheckBox, kSleepActiveCheck, 4, 32, 48, 14, u"Active"},
    {ControlKind::DefaultButton, kSleepOkButton, 70, 32, 50, 14, u"OK"},
};

// Each up-down row ends with the id of the number field it serves. Its x of 118 equals the field's
// x 81 plus width 48 less its own width 11, so it lies over the field's right edge. The unit
// labels start at 129, just past it.
constexpr ControlTemplate kSettingsControls[] = {
    {ControlKind::Static, kNoControlId, 7, 9, 74, 8, u"Thread priority"},
    {ControlKind::DropDownList, kThreadPriorityList, 81, 7, 67, 30},
    {ControlKind::Static, kNoControlId, 7, 24, 74, 8, u"Sleep action"},
    {ControlKind::DropDownList, kSleepActionList, 81, 22, 67, 44},
    {ControlKind::Static, kNoControlId, 7, 45, 74, 8, u"Prebuffer length"},
    {ControlKind::NumberField, kPrebufferLengthField, 81, 42, 48, 14},
    {ControlKind::UpDown, kPrebufferLengthArrows, 118, 42, 11, 14, {}, 0, kPrebufferLengthField},
    {ControlKind::Static, kNoControlId, 129, 45, 19, 8, u" ms"},
    {ControlKind::Static, kNoControlId, 7, 62, 74, 8, u"Output prebuffer"},
    {ControlKind::NumberField, kOutputPrebufferField, 81, 59, 48, 14},
    {ControlKind::UpDown, kOutputPrebufferArrows, 118, 59, 11, 14, {}, 0, kOutputPrebufferField},
    {ControlKind::Static, kNoControlId, 129, 62, 19, 8, u" %"},
    {ControlKind::Static, kNoControlId, 7, 82, 74, 8, u"Left softkey action"},
    {ControlKind::DropDownList, kLeftSoftKeyList, 81, 80, 67, 66},
    {ControlKind::CheckBox, kClearTypeCheck, 7, 100, 141, 10, u"Force ClearType rendering"},
    {ControlKind::CheckBox, kLockKeysCheck, 7, 113, 141, 10, u"Lock hard keys while in standby"},
    {ControlKind::CheckBox, kPrevNextChangesSongCheck, 7, 125, 141, 20,
     u"Change playing song through previous/next button", kStyleMultiline},
    {ControlKind::CheckBox, kTitlesFromTagsCheck, 7, 146, 141, 10, u"Titles from tags"},
};

constexpr ControlTemplate kAddPresetControls[] = {
    {ControlKind::Static, kNoControlId, 7, 7, 109, 10, u"Enter the name of the preset"},
    {ControlKind::EditField, kPresetNameField, 7, 17, 109, 14},
    {ControlKind::Button, kAddPresetOkButton, 66, 35, 50, 14, u"OK"},
};

// Uses the same geometry and the same field and button ids as the add preset form; only the label
// differs. This is what lets askPlaylistName read kPresetNameField and wait for
// kAddPresetOkButton.
constexpr ControlTemplate kPlaylistNameControls[] = {
    {ControlKind::Static, kNoControlId, 7, 7, 109, 10, u"Enter the name of the playlist"},
    {ControlKind::EditField, kPresetNameField, 7, 17, 109, 14},
    {ControlKind::Button, kAddPresetOkButton, 66, 35, 50, 14, u"OK"},
};

// Each dialog row gives id, caption, font, font size, width, height and controls. The About box's
// controls end at y 90 + 14 = 104, inside its height of 106.
constexpr DialogTemplate kDialogs[] = {
    {kAboutDialogId, u"About", u"Tahoma", 8, 125, 106, kAboutControls},
    {kSleepModeDialogId, u"Sleep mode", u"Tahoma", 8, 125, 51, kSleepModeControls},
    {kSettingsDialogId, u"Settings", u"Tahoma", 8, 156, 160, kSettingsControls},
    {kAddPresetDialogId, u"Add preset", u"MS Shell Dlg", 8, 123, 56, kAddPresetControls},
    {kPlaylistNameDialogId, u"Save playlist", u"MS Shell Dlg", 8, 123, 56, kPlaylistNameControls},
};

// ---- strings, menus and soft-key bars ----

struct StringResource {
  uint32_t id;
  std::u16string_view text;
};

// Looked up by resourceString. A soft key that names an id missing from this table fails to build,
// and its whole bar fails with it.
constexpr StringResource kStrings[] = {
    {kOkStringId, u"OK"},         {kExitStringId, u"Exit"},       {kOptionsStringId, u"Options"},
    {kCancelStringId, u"Cancel"}, {kPresetsStringId, u"Presets"},
};

struct MenuItemResource {
  uint32_t command;  // 0 for a separator
  std::u16string_view text;
};

// A command of 0 marks a separator. The list ends with one, and menu() passes it through like any
// other item.
constexpr MenuItemResource kPresetsMenu[] = {
    {kResetEqualizerCommand, u"Reset equalizer"}, {0, {}}, {kAddPresetCommand, u"Add as preset"},
    {kRemovePresetCommand, u"Remove preset"},     {0, {}},
};

struct MenuResource {
  uint32_t id;
  std::span<const MenuItemResource> items;
};

// The presets menu and the equalizer bar share the number 304. This is harmless because each kind
// of resource is searched only in its own table.
constexpr MenuResource kMenus[] = {{kPresetsMenuId, kPresetsMenu}};

struct SoftKeyResource {
  uint32_t command;
  uint32_t stringId;  // 0: no text
  uint32_t menuId;    // 0: a plain button
};

struct SoftKeyBarResource {
  uint32_t id;
  SoftKeyResource left;
  SoftKeyResource right;
};

// The browse bar's keys have string id 0, so softKey leaves their text unset. The equalizer bar's
// left key is the only key here that opens a menu.
constexpr SoftKeyBarResource kBars[] = {
    {kMainBarId, {kMainLeftCommand, kExitStringId, 0}, {kMainOptionsCommand, kOptionsStringId, 0}},
    {kBrowseBarId, {kBrowseLeftCommand, 0, 0}, {kBrowseRightCommand, 0, 0}},
    {kSettingsBarId, {kCancelCommand, kCancelStringId, 0}, {kOkCommand, kOkStringId, 0}},
    {kEqualizerBarId,
     {kPresetsCommand, kPresetsStringId, kPresetsMenuId},
     {kOkCommand, kOkStringId, 0}},
};

// Returns a pointer to the first row whose id matches, or nullptr. The return type follows the
// table's element type, so one template serves dialogs, strings, menus and bars.
template <typename Table>
auto findById(const Table& table, uint32_t id) -> decltype(&table[0]) {
  const auto it =
      std::find_if(std::begin(table), std::end(table), [&](const auto& r) { return r.id == id; });
  return it == std::end(table) ? nullptr : &*it;
}

// Always sets the command. It adds a label only for a non-zero string id and a menu only for a
// non-zero menu id. A non-zero id that resolves to nothing yields nullopt rather than a key with a
// gap.
std::optional<platform::SoftKey> softKey(const SoftKeyResource& r) {
  platform::SoftKey key;
  key.command = r.command;
  if (r.stringId != 0) {
    const auto text = resourceString(r.stringId);
    if (!text) return std::nullopt;
    key.text = *text;
  }
  if (r.menuId != 0) {
    key.menu = menu(r.menuId);
    if (!key.menu) return std::nullopt;
  }
  return key;
}

// ---- the icon ----

constexpr int kIconSide = 32;
// '.' transparent, 'D' the rim, 'B' the face, 'W' the note.
constexpr const char* kIconRows[kIconSide] = {
    "................................", ".....DDDDDDDDDDDDDDDDDDDDDD.....",
    "...DDBBBBBBBBBBBBBBBBBBBBBBDD...", "..DBBBBBBBBBBBBBBBBBBBBBBBBBBD..",
    "..DBBBBBBBBBBBBBBBBBBBBBBBBBBD..", ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.", ".DBBBBBBBBBBBBBWWWBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBWWWWWBBBBBBBBBBD.", ".DBBBBBBBBBBBBBWWWWWWBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBWWBWWWWBBBBBBBBD.", ".DBBBBBBBBBBBBBWWBBBWWWBBBBBBBD.",
    ".DBBBBBBBBBBBBBWWBBBBWWWBBBBBBD.", ".DBBBBBBBBBBBBBWWBBBBBWWBBBBBBD.",
    ".DBBBBBBBBBBBBBWWBBBBBWWBBBBBBD.", ".DBBBBBBBBBBBBBWWBBBBBWBBBBBBBD.",
    ".DBBBBBBBBBBBBBWWBBBBBBBBBBBBBD.", ".DBBBBBBBBBBBBBWWBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBWWBBBBBBBBBBBBBD.", ".DBBBBBBBWWWWWBWWBBBBBBBBBBBBBD.",
    ".DBBBBBBWWWWWWWWWBBBBBBBBBBBBBD.", ".DBBBBBBWWWWWWWWWBBBBBBBBBBBBBD.",
    ".DBBBBBBWWWWWWWWWBBBBBBBBBBBBBD.", ".DBBBBBBBWWWWWWWWBBBBBBBBBBBBBD.",
    ".DBBBBBBBBWWWWWWWBBBBBBBBBBBBBD.", ".DBBBBBBBBBWWWWWBBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.", "..DBBBBBBBBBBBBBBBBBBBBBBBBBBD..",
    "..DBBBBBBBBBBBBBBBBBBBBBBBBBBD..", "...DDBBBBBBBBBBBBBBBBBBBBBBDD...",
    ".....DDDDDDDDDDDDDDDDDDDDDD.....", "................................",
};

// '.' and any letter not listed fall to magenta, the colour the header names as transparent.
platform::Colour iconColour(char c) {
  switch (c) {
    case 'D':
      return {18, 70, 140};
    case 'B':
      return {28, 98, 188};
    case 'W':
      return platform::kWhite;
    default:
      return platform::kMagenta;
  }
}

}  // namespace

const DialogTemplate* dialogTemplate(uint32_t id) {
  return findById(kDialogs, id);
}

// The view refers to a string literal, so it stays valid for the program's whole run.
std::optional<std::u16string_view> resourceString(uint32_t id) {
  const StringResource* r = findById(kStrings, id);
  return r ? std::optional(r->text) : std::nullopt;
}

// An unknown id gives nullopt. A row whose command is 0 becomes a separator item that keeps its
// (empty) text.
std::optional<std::vector<platform::MenuItem>> menu(uint32_t id) {
  const MenuResource* r = findById(kMenus, id);
  if (!r) return std::nullopt;
  std::vector<platform::MenuItem> items;
  for (const MenuItemResource& item : r->items) {
    platform::MenuItem m;
    m.command = item.command;
    m.text = item.text;
    m.separator = item.command == 0;
    items.push_back(std::move(m));
  }
  return items;
}

// Fails as a whole when either key fails, so a bar is never shown with one key missing. The keys
// are stored left first, then right.
std::optional<platform::SoftKeyBarSpec> softKeyBar(uint32_t id) {
  const SoftKeyBarResource* r = findById(kBars, id);
  if (!r) return std::nullopt;
  auto left = softKey(r->left), right = softKey(r->right);
  if (!left || !right) return std::nullopt;
  platform::SoftKeyBarSpec layout;
  layout.keys = {std::move(*left), std::move(*right)};
  return layout;
}

// Paints row by row: y picks the string in kIconRows and x the letter within it, so each of the 32
// strings must hold at least 32 letters.
platform::Surface programIcon() {
  platform::Surface icon(kIconSide, kIconSide);
  for (int y = 0; y < kIconSide; ++y)
    for (int x = 0; x < kIconSide; ++x) icon.setPixel(x, y, iconColour(kIconRows[y][x]));
  return icon;
}

}  // namespace qv::app
