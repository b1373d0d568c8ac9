/*
 * Holds the fixed tables that map a skin's stored numbers to the names its JSON source uses, and
 * answers lookups both ways. A kind, colour, metric, icon or symbol is found by its position in
 * its table, so the order of each table is the stored order. Entries beyond a named table are
 * spelled as a prefix followed by the index. Lookups refuse such a numbered spelling when a name
 * already covers that index, and refuse leading zeros, so each index has one accepted spelling.
 * Colours convert between "#rrggbb" text and a stored value with red in the low byte.
 */
#include "skin_names.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace qv::sk2tool {

namespace {

using V = ValueType;

// A kind's position is its stored kind number: Button 0, TextBox 1, Wheel 2, Slider 3, ArtBox 4.
// kindNames and kindByName index this vector directly. Within a kind, params and pictures follow
// the stored order. The bool marks lengths that the build scale multiplies, so Wheel's dotCount, a
// count, stays unscaled.
const std::vector<KindNames> kKinds = {
    {"Button",
     {{"left", V::Number, true},
      {"top", V::Number, true},
      {"width", V::Number, true},
      {"height", V::Number, true},
      {"command", V::Command, false}},
     {"normal", "pressed", "active", "activePressed"}},
    {"TextBox",
     {{"left", V::Number, true},
      {"top", V::Number, true},
      {"width", V::Number, true},
      {"height", V::Number, true},
      {"slot", V::TextSlot, false},
      {"fontHeight", V::Number, true},
      {"colour", V::Colour, false},
      {"align", V::HAlign, false},
      {"valign", V::VAlign, false},
      {"bold", V::Flag, false}},
     {}},
    {"Wheel",
     {{"centreX", V::Number, true},
      {"centreY", V::Number, true},
      {"radius", V::Number, true},
      {"leftCommand", V::Command, false},
      {"rightCommand", V::Command, false},
      {"centreCommand", V::Command, false},
      {"upperRing", V::RingAction, false},
      {"lowerRing", V::RingAction, false},
      {"dotCircleRadius", V::Number, true},
      {"dotCount", V::Number, false},
      {"centreRadius", V::Number, true},
      {"bandHalfHeight", V::Number, true}},
     {"face", "faceHeld", "centre", "centrePressed", "centreActive", "centreActivePressed", "left",
      "leftPressed", "leftActive", "leftActivePressed", "right", "rightPressed", "rightActive",
      "rightActivePressed", "dot"}},
    {"Slider",
     {{"left", V::Number, true},
      {"top", V::Number, true},
      {"width", V::Number, true},
      {"height", V::Number, true},
      {"thumb", V::Flag, false},
      {"value", V::SliderValue, false}},
     {"bar", "thumb"}},
    {"ArtBox",
     {{"left", V::Number, true},
      {"top", V::Number, true},
      {"width", V::Number, true},
      {"height", V::Number, true},
      {"reserved", V::Number, false}},
     {}},
};

// Position is the list colour index, so separator is colour 6 and index 10 takes the numbered
// spelling.
const std::vector<ParamName> kColours = {
    {"background", V::Colour, false},      {"text", V::Colour, false},
    {"titleBackground", V::Colour, false}, {"titleText", V::Colour, false},
    {"selectedFill", V::Colour, false},    {"selectedText", V::Colour, false},
    {"separator", V::Colour, false},       {"reserved7", V::Colour, false},
    {"iconColumn", V::Colour, false},      {"checkFill", V::Colour, false},
};

// Position is the metric index. scrollMark is typed Colour, so it is written as "#rrggbb" and
// never scaled, like the two flags and reserved6.
const std::vector<ParamName> kMetrics = {
    {"titleHeight", V::Number, true},    {"titleFontHeight", V::Number, true},
    {"titleBold", V::Flag, false},       {"rowHeight", V::Number, true},
    {"itemFontHeight", V::Number, true}, {"itemBold", V::Flag, false},
    {"reserved6", V::Number, false},     {"scrollMark", V::Colour, false},
};

// Icon i is named by entry i, which gives 39 names for indices 0 to 38; iconName and iconIndex
// spell higher indices "iconN".
const std::vector<const char*> kIcons = {
    "folder",          "song",
    "arrow",           "mediaBrowser",
    "equalizer",       "shuffle",
    "repeat",          "sleepMode",
    "settings",        "about",
    "blankScreen",     "exit",
    "addSong",         "addFolder",
    "addSelection",    "closeMenu",
    "playSelected",    "addAsNext",
    "continueCurrent", "backToPreviousMenu",
    "noSubfolders",    "withSubfolders",
    "folderOptions",   "selectAll",
    "selectNone",      "invertSelection",
    "plainEntry",      "playingEntry",
    "currentEntry",    "deleteSelected",
    "moveTo",          "deleteChecked",
    "clearPlaylist",   "moveBefore",
    "moveAfter",       "swap",
    "cancelMove",      "skinFile",
    "skinSelector",
};

// Each symbol table maps a stored value to its name by position: Command 6 is "PlayPause", and
// valueOfSymbol turns "PlayPause" back into 6.
const std::vector<const char*> kCommands = {
    "VolumeUp",     "VolumeDown",  "OpenSettings", "OpenBrowser", "Previous",
    "Next",         "PlayPause",   "Exit",         "BlankScreen", "ToggleShuffle",
    "ToggleRepeat", "ShowPlaying", "OpenSleepMode"};
const std::vector<const char*> kTextSlots = {"TitleText",   "ArtistText",    "VolumeText",
                                             "ElapsedText", "RemainingText", "ClockText"};
const std::vector<const char*> kSliderValues = {"ProgressValue", "VolumeValue"};
const std::vector<const char*> kRingActions = {"ChooseEntry", "Volume", "Seek"};
const std::vector<const char*> kHAligns = {"left", "centre", "right"};
const std::vector<const char*> kVAligns = {"top", "centre", "bottom"};

// Number, Flag and Colour have no table, so symbolFor and valueOfSymbol give none for them.
const std::vector<const char*>* symbols(ValueType type) {
  switch (type) {
    case V::Command:
      return &kCommands;
    case V::TextSlot:
      return &kTextSlots;
    case V::SliderValue:
      return &kSliderValues;
    case V::RingAction:
      return &kRingActions;
    case V::HAlign:
      return &kHAligns;
    case V::VAlign:
      return &kVAligns;
    default:
      return nullptr;
  }
}

// "prefixN" with N a plain decimal number.
std::optional<size_t> numberedName(std::string_view name, std::string_view prefix) {
  // A name without the prefix, or the bare prefix alone, stands for no index.
  if (name.substr(0, prefix.size()) != prefix || name.size() == prefix.size()) return {};
  const std::string_view digits = name.substr(prefix.size());
  size_t index = 0;
  // For an unsigned target, from_chars reads only decimal digits, with no sign. It fails on values
  // too large for size_t, so "icon-1" gives none.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  // The digits must run to the end: "icon12x" stops at 'x' and is refused.
  if (error != std::errc() || end != digits.data() + digits.size()) return {};
  // Leading zeros are refused so each index has one spelling: "icon07" is refused, while "icon0"
  // gives 0.
  if (digits.size() > 1 && digits[0] == '0') return {};
  return index;
}

}  // namespace

// Null for stored kinds 5 and up.
const KindNames* kindNames(uint16_t kind) {
  return kind < kKinds.size() ? &kKinds[kind] : nullptr;
}

std::optional<uint16_t> kindByName(std::string_view name) {
  for (size_t i = 0; i < kKinds.size(); ++i)
    if (name == kKinds[i].name) return static_cast<uint16_t>(i);
  return {};
}

const std::vector<ParamName>& colourNames() {
  return kColours;
}
const std::vector<ParamName>& metricNames() {
  return kMetrics;
}
const std::vector<const char*>& iconNames() {
  return kIcons;
}

// With the ten colour names, index 3 gives "titleText", and index 12 gives the prefix followed by
// "12".
std::string entryName(const std::vector<ParamName>& names, size_t index, const char* prefix) {
  return index < names.size() ? names[index].name : prefix + std::to_string(index);
}

std::string iconName(size_t index) {
  return index < kIcons.size() ? kIcons[index] : "icon" + std::to_string(index);
}

// Names are tried first. A numbered spelling is accepted only for an index beyond the named
// entries.
std::optional<size_t> entryIndex(const std::vector<ParamName>& names, std::string_view name,
                                 const char* prefix) {
  for (size_t i = 0; i < names.size(); ++i)
    if (name == names[i].name) return i;
  const auto index = numberedName(name, prefix);
  // With ten names, the prefix followed by "3" gives none, because entry 3 must be written by its
  // name.
  if (index && *index < names.size()) return {};  // named entries go by their names
  return index;
}

// The same rule with the prefix "icon": "icon40" gives 40, while "icon5" gives none because icon 5
// is "shuffle".
std::optional<size_t> iconIndex(std::string_view name) {
  for (size_t i = 0; i < kIcons.size(); ++i)
    if (name == kIcons[i]) return i;
  const auto index = numberedName(name, "icon");
  if (index && *index < kIcons.size()) return {};
  return index;
}

// Negative or out-of-range values give none, as do types without a table.
std::optional<std::string> symbolFor(ValueType type, int64_t value) {
  const auto* table = symbols(type);
  if (!table || value < 0 || value >= static_cast<int64_t>(table->size())) return {};
  return std::string((*table)[static_cast<size_t>(value)]);
}

std::optional<int64_t> valueOfSymbol(ValueType type, std::string_view symbol) {
  const auto* table = symbols(type);
  if (!table) return {};
  for (size_t i = 0; i < table->size(); ++i)
    if (symbol == (*table)[i]) return static_cast<int64_t>(i);
  return {};
}

// Red is the low byte: 0x00336699 gives "#996633". Bits above 23 are dropped. The 8-byte buffer
// holds '#', six digits and the terminator.
std::string colourText(uint32_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF,
                (value >> 16) & 0xFF);
  return text;
}

// Accepts exactly '#' and six hex digits, in either letter case. It swaps the outer bytes back:
// "#996633" reads as 0x996633 and returns 0x00336699.
std::optional<uint32_t> colourValue(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return {};
  uint32_t rgb = 0;
  const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
  if (error != std::errc() || end != text.data() + 7) return {};
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

}  // namespace qv::sk2tool
