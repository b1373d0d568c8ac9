#pragma once
// The settings dialog: the decoding thread's priority, the sleep action, the
// output queue length and prebuffer, the left soft key's action and three
// switches, in a full-screen dialog with a Cancel and an OK soft key.
// Applying stops the playing song, hands the output settings to the Player
// and starts the song again where it was.
//
// Thread: user-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/player.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_system.h"
#include "platform/widgets/dialog_template.h"

namespace qv::dialogs {

// Controls of the settings dialog template.
inline constexpr uint32_t kThreadPriorityList = 601;
inline constexpr uint32_t kSleepActionList = 602;
inline constexpr uint32_t kLeftSoftKeyList = 603;
inline constexpr uint32_t kPrebufferLengthField = 801;
inline constexpr uint32_t kOutputPrebufferField = 802;
inline constexpr uint32_t kPrebufferLengthArrows = 1101;
inline constexpr uint32_t kOutputPrebufferArrows = 1102;
inline constexpr uint32_t kClearTypeCheck = 702;
inline constexpr uint32_t kLockKeysCheck = 703;
inline constexpr uint32_t kPrevNextChangesSongCheck = 704;

// What the lists hold, in order: the index is the stored choice, except for
// the priority (below).
inline constexpr std::array<std::u16string_view, 2> kThreadPriorityItems{u"Low", u"Normal"};
inline constexpr std::array<std::u16string_view, 2> kSleepActionItems{u"Stop music",
                                                                      u"Close application"};
inline constexpr std::array<std::u16string_view, 4> kLeftSoftKeyItems{
    u"Close application", u"Minimize player", u"Blank screen", u"Media browser"};

// OutputSettings::decodePriority for the two choices.
inline constexpr int32_t kLowPriorityLevel = engine::kLowDecodePriority;
inline constexpr int32_t kNormalPriorityLevel = engine::kNormalDecodePriority;

// What the fields and their arrows keep to.
inline constexpr int32_t kMinQueueLengthMs = engine::kMinChosenQueueLengthMs;
inline constexpr int32_t kMaxQueueLengthMs = engine::kMaxChosenQueueLengthMs;
inline constexpr int32_t kQueueLengthStepMs = 100;
inline constexpr int32_t kMaxPrebufferPercent = engine::kMaxPrebufferPercent;
inline constexpr int32_t kPrebufferStepPercent = 5;

// The settings the dialog edits besides the Player's OutputSettings.
struct SettingsChoices {
  int32_t sleepAction = 0;        // 0 stop music, 1 close the program
  int32_t leftSoftKeyAction = 0;  // index into kLeftSoftKeyItems
  bool clearType = false;
  bool lockKeysInStandby = false;
  bool prevNextChangesSong = false;
  bool operator==(const SettingsChoices&) const = default;
};

// What the dialog reads and changes outside itself; the main window.
class SettingsHost {
 public:
  virtual ~SettingsHost() = default;
  // The Player's state as last reported to the main window.
  virtual engine::PlayerState playerState() const = 0;
  virtual SettingsChoices settingsChoices() const = 0;
  // Stores the choices; the left soft key shows its new label at once.
  virtual void storeSettingsChoices(const SettingsChoices& choices) = 0;
  // The next stopped report comes from a stop of the program's own and must
  // not advance to the next entry.
  virtual void disarmAdvance() = 0;
  // The path of the entry at playingIndex; empty when there is none.
  virtual std::u16string playingEntryPath() const = 0;
  // playingIndex := -1.
  virtual void forgetPlayingEntry() = 0;
};

// Runs the dialog from dialogTemplate full screen over owner (the main
// window), with bar's left key cancelling and its right key applying, as the
// Done button does. Cancelling, or going back to owner, stores nothing.
void runSettingsDialog(const platform::DialogTemplate& dialogTemplate,
                       const platform::SoftKeyBarSpec& bar, platform::Window owner,
                       engine::Player& player, SettingsHost& host);

}  // namespace qv::dialogs
