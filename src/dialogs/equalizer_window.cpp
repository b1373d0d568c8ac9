/*
 * Runs the equalizer window, of which openEqualizer allows one at a time and to which it hands an
 * EqualizerState holding a copy of the setup. On creation the presets are loaded from their file
 * into the soft-key menu and the Player's settings are copied in. Stylus and menu commands edit
 * that copy, and it goes back to the Player when the stylus lifts, a preset is applied or the
 * equalizer is reset. Painting rebuilds an off-screen picture and copies it to the client. On
 * destruction the state slot is emptied first, then the presets are saved unless the file could
 * not be read.
 */
#include "dialogs/equalizer_window.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "dialogs/stored_file_messages.h"
#include "platform/graphics/drawing.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text.h"
#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_menu.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/back_at_player.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/message_box.h"
#include "util/text.h"

namespace qv::dialogs {

namespace {

using platform::Colour;
using platform::Pen;
using platform::Rect;
using platform::Window;

// Column k is addressed through sliderValue, and the same index drives painting, hit testing and
// the label table.
constexpr int kColumns = 11;  // the preamp, then ten bands
constexpr int32_t kMaxPosition = engine::kEqualizerMaxPosition;

constexpr Colour kPanelFill{230, 230, 230};
constexpr Colour kPanelLine{200, 200, 200};
constexpr Colour kGridLine{160, 160, 160};
constexpr Colour kTrackFill{240, 240, 240};
constexpr Colour kTrackLine{180, 180, 180};
constexpr Colour kKnobLine{60, 60, 60};
constexpr Colour kPreampKnob{200, 100, 100};
constexpr Colour kBandKnob{100, 120, 150};
constexpr Colour kCheckFill{100, 150, 200};

constexpr std::u16string_view kTitle = u"Graphic equalizer";
constexpr std::u16string_view kEnableText = u"Enable equalizer";
constexpr std::u16string_view kColumnLabels[kColumns] = {
    u"Pre\ramp", u"60\rHz", u"170\rHz", u"310\rHz", u"600\rHz", u"1\rkHz",
    u"3\rkHz",   u"6\rkHz", u"12\rkHz", u"14\rkHz", u"16\rkHz"};
constexpr std::u16string_view kConfirmationStart = u"Are you sure you want to remove the preset \"";
constexpr std::u16string_view kConfirmationEnd = u"\"?";

struct EqualizerState {
  EqualizerView view;
  EqualizerSetup setup;
  platform::SoftKeyMenu menu;
  uint32_t commandsGiven = 0;     // preset command ids handed out; never reused
  platform::Surface picture;      // the off-screen W x H picture
  bool keepFile = false;          // the preset file could not be read: never written
  std::u16string pendingMessage;  // told once the window shows
};

// The open window's state, which the window owns (openEqualizer hands it
// over); null once the window is gone or saving on its way out.
EqualizerState* stateOf(Window window) {
  return platform::windowState<EqualizerState>(window);
}

// Column 0 is the preamp and column k from 1 to 10 is band[k-1], so column 3 is band[2]. Every
// caller passes a column from sliderColumnAt or the paint loop, so it stays within 0..10.
int32_t& sliderValue(engine::EqualizerSettings& settings, int column) {
  return column == 0 ? settings.preamp : settings.band[static_cast<size_t>(column - 1)];
}

// Columns sit at twelfths of the panel width, column c at (c+1)/12, and sliderColumnAt inverts
// this. With left 2 and width 236, column 0 sits at 2+19=21 and column 10 at 2+216=218.
int columnX(const Rect& panel, int column) {
  return panel.left + (panel.width() * (column + 1)) / 12;
}

// This is the side of the check box and the height of the title strip, in both painting and hit
// testing; a text height of 14 gives floor(21.0)=21.
int checkSide(int textHeight) {
  return static_cast<int>(std::floor(1.5 * textHeight));
}

// ---- painting ----

void paintGrid(platform::Surface& target, const EqualizerLayout& layout) {
  const Rect& p = layout.panel;
  const Pen dashed{kGridLine, true};
  for (int i = 0; i <= 4; ++i) {
    // Five dashed lines split the travel into quarters: i=0 lies on the track's top (position 0)
    // and i=4 on its bottom.
    const int y = p.top + layout.textHeight + (layout.travel() * i) / 4;
    platform::drawLine(target, {p.left + 8, y}, {p.right - 8, y}, dashed);
  }
}

void paintColumn(platform::Surface& target, const EqualizerLayout& layout, int column,
                 int32_t value, const platform::Font& labelFont) {
  const Rect& p = layout.panel;
  const int t = layout.textHeight;
  const int x = columnX(p, column);
  // The track is 2a wide and the knob 2b across, both scaled to the panel; a width of 236 gives
  // a=3 and b=7.
  const int a = p.width() / 60;
  // The track runs from top+T to bottom-2T, which equals top+T+travel, so the knob's centre spans
  // exactly the track. The label takes the 2T strip below it.
  platform::drawRectangle(target, {x - a, p.top + t, x + a, p.bottom - 2 * t}, Pen{kTrackLine},
                          kTrackFill);
  platform::TextFormat centred;
  centred.horizontal = platform::HAlign::Centre;
  centred.wordWrap = true;
  platform::drawText(target, labelFont, kColumnLabels[column],
                     {x - 20, p.bottom - 2 * t + 5, x + 20, p.bottom}, centred, platform::kBlack);
  const int b = p.width() / 30;
  // A position of 63 lands on the track's bottom. With travel 129, position 31 gives 129*31/63=63
  // pixels below top+T, in integer division.
  const int y = p.top + t + (layout.travel() * value) / 63;
  platform::drawEllipse(target, {x - b, y - b, x + b, y + b}, Pen{kKnobLine},
                        column == 0 ? kPreampKnob : kBandKnob);
}

void paintCheckBox(platform::Surface& target, const EqualizerLayout& layout, bool enabled,
                   const platform::Font& font) {
  const Rect& p = layout.panel;
  const int s = checkSide(layout.textHeight);
  // This box must match the rectangle stylusDown tests, or taps would miss the drawn box.
  const Rect box{p.left, p.bottom + 3, p.left + s, p.bottom + 3 + s};
  platform::drawRectangle(target, box, Pen{platform::kBlack}, platform::kWhite);
  if (enabled) target.fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kCheckFill);
  platform::TextFormat format;
  format.vertical = platform::VAlign::Centre;
  platform::drawText(target, font, kEnableText,
                     {box.right + 3, box.top, target.width(), box.bottom}, format,
                     platform::kBlack);
}

void paintPicture(EqualizerState& state) {
  EqualizerView& view = state.view;
  const platform::Size screen = state.setup.screen;
  // The surface is remade only when the screen size changes, so most paints reuse it.
  if (state.picture.width() != screen.width || state.picture.height() != screen.height)
    state.picture = platform::Surface(screen.width, screen.height);
  const platform::Font system = platform::systemFont();
  // A textHeight of 0 marks the layout as not computed yet. It is filled at the first paint, and
  // until then stylusDown ignores touches.
  if (view.layout.textHeight == 0) view.layout = equalizerLayout(screen, system.height());
  const EqualizerLayout& layout = view.layout;
  platform::Surface& target = state.picture;

  target.fill(platform::kWhite);
  platform::drawText(target, system, kTitle, {2, 2, screen.width - 2, checkSide(layout.textHeight)},
                     {}, platform::kBlack);
  platform::drawRectangle(target, layout.panel, Pen{kPanelLine}, kPanelFill);
  paintGrid(target, layout);
  // The label font is 10/14 of the text height, so a height of 14 gives 10. It is created afresh
  // on each paint with the setup's ClearType choice.
  const platform::Font labelFont = platform::Font::create(
      (10 * layout.textHeight) / 14, platform::kWeightNormal, state.setup.clearType);
  for (int k = 0; k < kColumns; ++k)
    paintColumn(target, layout, k, sliderValue(view.settings, k), labelFont);
  // Only enabled == 1 shows as checked.
  paintCheckBox(target, layout, view.settings.enabled == 1, system);
}

void paint(EqualizerState& state, Window window) {
  // The picture is rebuilt on every paint message; when the paint scope has no surface, nothing
  // reaches the screen this time.
  paintPicture(state);
  platform::PaintScope scope(window);
  if (scope.surface()) scope.surface()->copyFrom(state.picture, 0, 0);
}

void repaint(Window window) {
  // This only invalidates, so several edits before the next paint message are drawn once.
  platform::invalidate(window);
}

void handToPlayer(const EqualizerState& state) {
  // With no Player, edits stay in the window.
  if (state.setup.player) state.setup.player->setEqualizer(state.view.settings);
}

// ---- stylus ----

void stylusDown(EqualizerState& state, Window window, platform::Point at) {
  EqualizerView& view = state.view;
  const EqualizerLayout& layout = view.layout;
  const Rect& p = layout.panel;
  if (layout.textHeight == 0) return;  // not painted yet: nothing to touch
  // The bounds are strict, so a tap on the panel's top or bottom edge goes on to the check box
  // test. A tap between columns sets activeSlider to -1, so the moves that follow are dropped.
  if (at.y > p.top && at.y < p.bottom) {
    const int column = sliderColumnAt(layout, at.x);
    view.activeSlider = column;
    if (column < 0) return;
    // With top 25, T 14 and travel 129, a tap at y=103 gives (103-39)*63/129=31.
    sliderValue(view.settings, column) = sliderPositionAt(layout, at.y);
    repaint(window);
    return;
  }
  const int s = checkSide(layout.textHeight);
  if (Rect{p.left, p.bottom + 3, p.left + s, p.bottom + 3 + s}.contains(at)) {
    // This toggles between 0 and 1; any value other than 0 becomes 0. The Player hears of it only
    // at stylusUp.
    view.settings.enabled = view.settings.enabled == 0 ? 1 : 0;
    repaint(window);
  }
}

void stylusMove(EqualizerState& state, Window window, platform::Point at) {
  EqualizerView& view = state.view;
  // Moves with no active slider, after a tap outside every column or after lifting, do nothing.
  if (view.activeSlider < 0) return;
  sliderValue(view.settings, view.activeSlider) = sliderPositionAt(view.layout, at.y);
  repaint(window);
}

void stylusUp(EqualizerState& state) {
  // Lifting ends the drag and hands the settings over even when the tap changed nothing.
  state.view.activeSlider = -1;
  handToPlayer(state);
}

// ---- presets ----

void appendPresetItem(EqualizerState& state, const EqualizerPreset& preset) {
  // The file may hold a name of any length; the preset keeps it whole.
  state.menu.append(preset.commandId, util::shortened(preset.name));
}

void showNoPresets(EqualizerState& state) {
  // The placeholder is greyed so it cannot be chosen; addPreset removes it again when the first
  // preset arrives.
  state.menu.append(kNoPresetsCommand, kNoPresetsText);
  state.menu.grey(kNoPresetsCommand, true);
}

void addPreset(EqualizerState& state, std::u16string name) {
  // Ids count every preset ever given one in this window. If three were made and two removed, the
  // next still gets kFirstPresetCommand+3. The preset takes the current settings, enabled flag
  // included.
  EqualizerPreset preset{std::move(name), state.view.settings,
                         kFirstPresetCommand + state.commandsGiven};
  ++state.commandsGiven;
  // This must be tested before push_back, while the list still shows whether the placeholder is in
  // the menu.
  if (state.view.presets.empty()) state.menu.remove(kNoPresetsCommand);
  appendPresetItem(state, preset);
  state.view.presets.push_back(std::move(preset));
}

// Runs the add preset dialog; the name typed, or none when it was not confirmed.
std::optional<std::u16string> askPresetName(const EqualizerState& state, Window window) {
  std::u16string name;
  const auto procedure = [&name](Window dialog, uint32_t message, uintptr_t first,
                                 intptr_t) -> intptr_t {
    if (message == platform::MsgInitDialog) {
      platform::setItemFocus(dialog, kEqPresetNameField);
      return 1;
    }
    if (message != platform::MsgCommand) return 0;
    const uint32_t id = platform::commandId(first);
    if (id == kEqPresetOkButton) {
      // itemText reads at most kMaxTypedPresetName units, so longer typing is cut there.
      name = platform::itemText(dialog, kEqPresetNameField, kMaxTypedPresetName);
      platform::endDialog(dialog, 1);
      return 1;
    }
    if (id == platform::kIdOk) {  // Done in the navigation bar: nothing typed is taken
      platform::endDialog(dialog, platform::kIdCancel);
      return 1;
    }
    return 0;
  };
  // Only end code 1, from the dialog's own button, yields a name; Done and any cancel yield none.
  if (platform::runDialog(state.setup.addPreset, window, procedure) != 1) return std::nullopt;
  return name;
}

void addPresetCommand(EqualizerState& state, Window window) {
  std::optional<std::u16string> name = askPresetName(state, window);
  // The dialog's loop may have seen the window go.
  EqualizerState* const after = stateOf(window);
  if (!name || !after) return;
  // An empty name is refused with an error box and nothing is added.
  if (name->empty()) {
    platform::messageBox(window, kEmptyPresetNameText, u"Error", platform::MessageIcon::Error);
    return;
  }
  addPreset(*after, std::move(*name));
}

void removePreset(EqualizerState& state, size_t index) {
  // The menu item goes by its command id, taken before the erase invalidates the element.
  state.menu.remove(state.view.presets[index].commandId);
  state.view.presets.erase(state.view.presets.begin() + static_cast<std::ptrdiff_t>(index));
  // Remove mode lasts for one removal, and its check mark is cleared with it.
  state.view.removeMode = false;
  state.menu.check(kEqRemovePresetCommand, false);
  if (state.view.presets.empty()) showNoPresets(state);
}

void presetChosen(EqualizerState& state, Window window, uint32_t command) {
  auto& presets = state.view.presets;
  // Presets are found by command id, not by menu position, since removals leave gaps in the ids.
  const auto it = std::find_if(presets.begin(), presets.end(),
                               [command](const auto& p) { return p.commandId == command; });
  if (it == presets.end()) return;
  if (!state.view.removeMode) {
    state.view.settings = it->settings;
    // Stored presets carry no enabled flag, and parsing gives 0, so applying one turns the
    // equalizer on.
    state.view.settings.enabled = 1;
    repaint(window);
    handToPlayer(state);
    return;
  }
  // The index is kept rather than the iterator. After the box, the list is checked through the
  // state found again and this index is compared with its size.
  const size_t index = static_cast<size_t>(it - presets.begin());
  const platform::MessageResult answer =
      platform::messageBox(window, removeConfirmation(it->name), u"Warning",
                           platform::MessageIcon::Question, platform::MessageButtons::YesNo);
  // The box's loop may have seen the window go.
  EqualizerState* const after = stateOf(window);
  if (answer == platform::MessageResult::Yes && after && index < after->view.presets.size())
    removePreset(*after, index);
}

void resetEqualizer(EqualizerState& state, Window window) {
  engine::EqualizerSettings& settings = state.view.settings;
  // A reset puts every slider at the neutral position and turns the equalizer off.
  settings.preamp = engine::kEqualizerNeutral;
  settings.band.fill(engine::kEqualizerNeutral);
  settings.enabled = 0;
  repaint(window);
  handToPlayer(state);
}

void command(EqualizerState& state, Window window, uint32_t id) {
  switch (id) {
    case kEqResetCommand:
      resetEqualizer(state, window);
      return;
    case kEqAddPresetCommand:
      addPresetCommand(state, window);
      return;
    case kEqRemovePresetCommand:
      // While the mode is on, the next preset chosen is offered for removal instead of being
      // applied.
      state.view.removeMode = !state.view.removeMode;
      state.menu.check(kEqRemovePresetCommand, state.view.removeMode);
      return;
    case kEqOkCommand:
      // Destroying the window brings MsgDestroy, where the presets are saved.
      platform::destroyWindow(window);
      return;
    default:
      // Ids from kFirstPresetCommand up go to presetChosen, which ignores any id no preset holds.
      if (id >= kFirstPresetCommand) presetChosen(state, window, id);
      return;
  }
}

// ---- life ----

void created(EqualizerState& state, Window window) {
  const EqualizerSetup& setup = state.setup;
  state.view.window = window;
  platform::createSoftKeyBar(window, setup.bar);
  state.menu = platform::softKeyMenu(window, kEqPresetsCommand);
  // The menu starts without the check mark, so the mode starts off with it.
  state.view.removeMode = false;
  // Left and right follow from the screen, while top and bottom wait for the text height at the
  // first paint.
  state.view.layout.panel = {2, 0, setup.screen.width - 2, 0};
  PresetFileLoad load = loadPresetFile(setup.presetPath);
  // The file is kept when it exists but could not be read, or was read but came up short of its
  // count.
  state.keepFile = !load.mayReplace();
  for (EqualizerPreset& preset : load.presets) {
    // Loaded presets are numbered in file order from kFirstPresetCommand, the same counter
    // addPreset continues.
    preset.commandId = kFirstPresetCommand + state.commandsGiven++;
    appendPresetItem(state, preset);
    state.view.presets.push_back(std::move(preset));
  }
  if (state.view.presets.empty()) showNoPresets(state);
  // With no Player, the settings stay default-constructed.
  if (setup.player) state.view.settings = setup.player->getEqualizer();
  // The shared flag is read before it is overwritten. The message is queued only when the file is
  // newly unreadable this run, and a readable file clears the flag so a later failure is told
  // again.
  const bool toldBefore = setup.presetFileKept && *setup.presetFileKept;
  if (setup.presetFileKept) *setup.presetFileKept = state.keepFile;
  if (state.keepFile && !toldBefore)
    state.pendingMessage = unreadableFileText(setup.presetPath, load.outcome, load.damaged);
}

void showFileMessage(const EqualizerSetup& setup, Window owner, skin::MessageKind kind,
                     std::u16string_view text) {
  // The caller's callback, when set, replaces the message boxes.
  if (setup.showMessage) {
    setup.showMessage(kind, text);
    return;
  }
  if (kind == skin::MessageKind::Error)
    platform::messageBox(owner, text, u"Error", platform::MessageIcon::Error);
  else
    platform::messageBox(owner, text, u"Warning", platform::MessageIcon::Warning);
}

// The presets in memory go to the file unless it is one that could not be
// read; a failed save is told, over whatever window is active by then.
// The slot is emptied first: what the message box's loop brings finds no
// window to act on, and openEqualizer may open a new one.
void destroyed(const EqualizerState& state, Window window) {
  platform::setWindowState(window, nullptr);
  int error = 0;
  // error receives the system's error number from a failed save. The window is going, so the
  // message has no owner.
  if (!state.keepFile && !savePresetFile(state.setup.presetPath, state.view.presets, &error))
    showFileMessage(state.setup, platform::kNoWindow, skin::MessageKind::Error,
                    unsavedFileText(state.setup.presetPath, error));
}

intptr_t procedure(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  EqualizerState* const state = stateOf(window);
  if (!state)  // made without openEqualizer, or saving on its way out
    return message == platform::MsgCreate
               ? -1
               : platform::defaultProcedure(window, message, first, second);
  // The point is decoded from second for every message but is used only by the stylus cases.
  const platform::Point at{platform::pointX(second), platform::pointY(second)};
  switch (message) {
    case platform::MsgCreate:
      created(*state, window);
      return 0;
    case platform::MsgDestroy:
      destroyed(*state, window);
      return 0;
    case platform::MsgEraseBackground:
      return 1;  // the paint covers the whole client
    case platform::MsgPaint:
      paint(*state, window);
      return 0;
    case platform::MsgStylusDown:
      stylusDown(*state, window, at);
      return 0;
    case platform::MsgStylusMove:
      stylusMove(*state, window, at);
      return 0;
    case platform::MsgStylusUp:
      stylusUp(*state);
      return 0;
    case platform::MsgCommand:
      command(*state, window, platform::commandId(first));
      return 0;
    case platform::MsgActivate:
      // Not destroyed inside its own deactivation: the presets file is written then.
      platform::closeWhenBackAtPlayer(window, first, second, platform::CloseWhen::AfterActivation);
      return 0;
    default:
      return platform::defaultProcedure(window, message, first, second);
  }
}

}  // namespace

// With a 240x320 screen and T=14, top is floor(25.0)=25. Bottom is floor(min(289, 196))=196, and
// travel is 196-25-42=129.
EqualizerLayout equalizerLayout(platform::Size screen, int textHeight) {
  EqualizerLayout layout;
  layout.textHeight = textHeight;
  const double t = textHeight;
  layout.panel.left = 2;
  layout.panel.right = screen.width - 2;
  layout.panel.top = static_cast<int>(std::floor(1.5 * t + 4));
  // The first term leaves room below for the check box strip, while the second caps the panel's
  // height on tall screens.
  layout.panel.bottom = static_cast<int>(
      std::floor(std::min(screen.height - 1.5 * t - 10, 0.7 * screen.width + 2 * t)));
  return layout;
}

int sliderColumnAt(const EqualizerLayout& layout, int x) {
  const Rect& p = layout.panel;
  if (p.width() <= 0) return -1;
  // This rounds to the nearest twelfth and subtracts one. With left 2 and width 236, x=61 gives
  // floor(3.0+0.5)-1=2. The left edge gives -1, and the right edge gives 11, which is out of
  // range, so -1.
  const int k = static_cast<int>(std::floor(12.0 * (x - p.left) / p.width() + 0.5)) - 1;
  return k >= 0 && k < kColumns ? k : -1;
}

int32_t sliderPositionAt(const EqualizerLayout& layout, int y) {
  const int travel = layout.travel();
  if (travel <= 0) return 0;
  // The product is taken in 64 bits, and a non-positive travel gives 0. Taps above the track clamp
  // to 0 and taps below it to kMaxPosition.
  const int64_t v = (static_cast<int64_t>(y - layout.panel.top - layout.textHeight) * 63) / travel;
  return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kMaxPosition));
}

std::u16string removeConfirmation(std::u16string_view presetName) {
  // The opening text is 44 units and the closing 2, so the name may take 99-44-2=53 units.
  const size_t room = kConfirmationUnits - kConfirmationStart.size() - kConfirmationEnd.size();
  return std::u16string(kConfirmationStart) + util::shortened(presetName, room) +
         std::u16string(kConfirmationEnd);
}

bool registerEqualizerClass(int32_t icon) {
  // The class paints its background white and routes every message to procedure.
  return platform::registerClass(
      {std::u16string(kEqualizerClass), procedure, platform::kWhite, icon});
}

bool openEqualizer(const EqualizerSetup& setup, platform::ShowCommand show) {
  // An already open window is only brought forward; this setup is then ignored and its state is
  // left as it was.
  if (const Window open = platform::findWindowOfClass(kEqualizerClass); open != platform::kNoWindow)
    return platform::bringToFront(open);
  auto owned = std::make_unique<EqualizerState>();
  owned->setup = setup;
  // The state moves into the window here, so procedure finds it from MsgCreate on, and created
  // fills it in.
  const Window window =
      platform::createWindow(kEqualizerClass, kEqualizerCaption, std::move(owned), false);
  if (window == platform::kNoWindow) return false;
  // The window is shortened by the soft-key bar's height so its bottom is not covered by the bar.
  if (platform::hasSoftKeyBar(window)) {
    Rect rect = platform::windowRect(window);
    rect.bottom -= platform::softKeyBarHeight();
    platform::moveWindow(window, rect);
  }
  platform::showWindow(window, show);
  platform::updateWindow(window);
  // Told once the window shows, so the box stands over it.
  EqualizerState* const state = stateOf(window);
  if (state && !state->pendingMessage.empty()) {
    const std::u16string text = std::move(state->pendingMessage);
    // A moved-from string is not guaranteed to be empty, and clearing it keeps the message from
    // being told twice.
    state->pendingMessage.clear();
    showFileMessage(state->setup, window, skin::MessageKind::Warning, text);
  }
  return true;
}

const EqualizerView* equalizerView() {
  // This gives null while no window is open, or once destroyed has emptied the slot.
  const EqualizerState* state = stateOf(platform::findWindowOfClass(kEqualizerClass));
  return state ? &state->view : nullptr;
}

}  // namespace qv::dialogs
