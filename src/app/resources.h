#pragma once
// The program's resources in one place: the icon, the dialog templates, the
// soft-key bars with their strings, and the equalizer's presets menu, with
// the ids the windows and dialog procedures use. User-interface thread for
// the calls that build platform objects.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dialogs/settings_dialog.h"
#include "dialogs/sleep_mode.h"
#include "platform/graphics/surface.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/widgets/dialog_template.h"

namespace qv::app {

// Resource ids.
inline constexpr int32_t kProgramIconId = 101;
inline constexpr uint32_t kAboutDialogId = 201;
inline constexpr uint32_t kSleepModeDialogId = 202;
inline constexpr uint32_t kSettingsDialogId = 203;
inline constexpr uint32_t kAddPresetDialogId = 204;
inline constexpr uint32_t kPlaylistNameDialogId = 205;  // the add preset dialog's form
inline constexpr uint32_t kMainBarId = 301;
inline constexpr uint32_t kBrowseBarId = 302;
inline constexpr uint32_t kSettingsBarId = 303;
inline constexpr uint32_t kEqualizerBarId = 304;
inline constexpr uint32_t kPresetsMenuId = 304;
inline constexpr uint32_t kOkStringId = 401;
inline constexpr uint32_t kExitStringId = 402;
inline constexpr uint32_t kOptionsStringId = 403;
inline constexpr uint32_t kCancelStringId = 405;
inline constexpr uint32_t kPresetsStringId = 406;

// Commands of the soft keys and the presets menu.
inline constexpr uint32_t kResetEqualizerCommand = 1201;
inline constexpr uint32_t kMainLeftCommand = 1202;
inline constexpr uint32_t kMainOptionsCommand = 1203;
inline constexpr uint32_t kBrowseLeftCommand = 1204;
inline constexpr uint32_t kBrowseRightCommand = 1205;
inline constexpr uint32_t kCancelCommand = 1206;
inline constexpr uint32_t kPresetsCommand = 1208;
inline constexpr uint32_t kAddPresetCommand = 1209;
inline constexpr uint32_t kRemovePresetCommand = 1210;
inline constexpr uint32_t kOkCommand = 1211;

// Controls of the About box.
inline constexpr uint32_t kAboutNameText = 902;
inline constexpr uint32_t kAboutVersionText = 903;
inline constexpr uint32_t kAboutMp3CreditText = 904;
inline constexpr uint32_t kAboutOkButton = 502;

// Controls of the sleep mode dialog, whose code names them.
using dialogs::kSleepActiveCheck;
using dialogs::kSleepMinutesText;
using dialogs::kSleepOkButton;
using dialogs::kSleepSlider;

// Controls of the settings dialog, whose code names them.
using dialogs::kClearTypeCheck;
using dialogs::kLeftSoftKeyList;
using dialogs::kLockKeysCheck;
using dialogs::kOutputPrebufferArrows;
using dialogs::kOutputPrebufferField;
using dialogs::kPrebufferLengthArrows;
using dialogs::kPrebufferLengthField;
using dialogs::kPrevNextChangesSongCheck;
using dialogs::kSleepActionList;
using dialogs::kThreadPriorityList;
using dialogs::kTitlesFromTagsCheck;

// Controls of the add preset dialog.
inline constexpr uint32_t kPresetNameField = 803;
inline constexpr uint32_t kAddPresetOkButton = 503;

// What the settings dialog's lists hold, in order.
using dialogs::kLeftSoftKeyItems;
using dialogs::kSleepActionItems;
using dialogs::kThreadPriorityItems;

// None when there is no such resource.
const platform::DialogTemplate* dialogTemplate(uint32_t id);
std::optional<platform::SoftKeyBarSpec> softKeyBar(uint32_t id);
std::optional<std::vector<platform::MenuItem>> menu(uint32_t id);
std::optional<std::u16string_view> resourceString(uint32_t id);

// The program's icon: 32 x 32 pixels, magenta where it is transparent.
platform::Surface programIcon();

}  // namespace qv::app
