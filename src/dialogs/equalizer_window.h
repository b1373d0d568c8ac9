#pragma once
// The equalizer window: ten band sliders and the preamp slider on a panel,
// the "Enable equalizer" check box, and the "Presets" soft-key menu that
// resets the equalizer, adds, applies and removes named presets. It edits a
// copy of the Player's equalizer settings and hands the copy back whenever an
// edit ends. The presets are read from their file when the window opens and
// written back when it closes. Drawn with fixed colours, not the skin.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/equalizer_presets.h"
#include "engine/player.h"
#include "platform/graphics/geometry.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_system.h"
#include "platform/widgets/dialog_template.h"
#include "skin/skin_loader.h"

namespace qv::dialogs {

inline constexpr std::u16string_view kEqualizerClass = u"WndEqualizerClass";
inline constexpr std::u16string_view kEqualizerCaption = u"Equalizer";

// Commands of the soft keys and the presets menu.
inline constexpr uint32_t kEqResetCommand = 1201;
inline constexpr uint32_t kEqPresetsCommand = 1208;  // the left key, which opens the menu
inline constexpr uint32_t kEqAddPresetCommand = 1209;
inline constexpr uint32_t kEqRemovePresetCommand = 1210;
inline constexpr uint32_t kEqOkCommand = 1211;
inline constexpr uint32_t kFirstPresetCommand = 50000;
inline constexpr uint32_t kNoPresetsCommand = 51000;
inline constexpr std::u16string_view kNoPresetsText = u"(no presets)";

// Controls of the add preset dialog, and the longest name it takes.
inline constexpr uint32_t kEqPresetNameField = 803;
inline constexpr uint32_t kEqPresetOkButton = 503;
inline constexpr size_t kMaxTypedPresetName = 19;

inline constexpr std::u16string_view kEmptyPresetNameText =
    u"You must specify a name for the new preset.";
// The confirmation holds at most this many UTF-16 units.
inline constexpr size_t kConfirmationUnits = 99;

struct EqualizerSetup {
  engine::Player* player = nullptr;  // must outlive the window
  std::u16string presetPath;         // preset.eql in the program's folder
  platform::Size screen;             // the skin's screen size
  bool clearType = false;            // the slider labels' font
  platform::SoftKeyBarSpec bar;      // "Presets" with its menu, and "OK"
  // The add preset dialog; its controls must outlive the window.
  platform::DialogTemplate addPreset;
  // Set while the preset file is there but cannot be read: it is then never
  // written, and the user is told once. Owned by the caller, kept across
  // windows for the run; may be null (told at every opening).
  bool* presetFileKept = nullptr;
  // Shows a message about the preset file; a message box when empty.
  std::function<void(skin::MessageKind, std::u16string_view)> showMessage;
};

// The panel and what the sliders derive from it, in client pixels.
struct EqualizerLayout {
  platform::Rect panel;
  int textHeight = 0;  // T, the system text's height
  int travel() const { return panel.bottom - panel.top - 3 * textHeight; }
};

// The panel for a screen and a text height.
EqualizerLayout equalizerLayout(platform::Size screen, int textHeight);
// The slider column nearest to x: 0 the preamp, 1..10 the bands; -1 for none.
int sliderColumnAt(const EqualizerLayout& layout, int x);
// The slider position that y gives, clamped to 0..63.
int32_t sliderPositionAt(const EqualizerLayout& layout, int y);
// The remove confirmation for a preset, shortened to kConfirmationUnits.
std::u16string removeConfirmation(std::u16string_view presetName);

// Registers the window class; false when that fails.
bool registerEqualizerClass(int32_t icon);
// Opens the window (bringing an open one to the front instead); false when
// it could not be created. The window owns its state, a copy of setup, from
// here until it is destroyed; windows of the class are made only here.
bool openEqualizer(const EqualizerSetup& setup,
                   platform::ShowCommand show = platform::ShowCommand::Show);

// What the open window holds, for tests; null while none is open.
struct EqualizerView {
  platform::Window window = platform::kNoWindow;
  engine::EqualizerSettings settings;
  std::vector<EqualizerPreset> presets;
  EqualizerLayout layout;  // the panel's top and bottom are 0 until the first paint
  int activeSlider = -1;
  bool removeMode = false;
};
const EqualizerView* equalizerView();

}  // namespace qv::dialogs
