#pragma once
// Sleep mode: a count-down of whole minutes after which the main window
// stops the music or closes the program, and the small dialog that sets it
// (a label, a slider of 1 to 120 minutes, "Active" and OK).
//
// Thread: user-interface thread only. The minute ticks are timer messages of
// the main window, which calls countDownMinute on each.

#include <cstdint>
#include <string>

#include "platform/screen/window_system.h"
#include "platform/widgets/dialog_template.h"

namespace qv::dialogs {

// Controls of the sleep mode dialog template.
inline constexpr uint32_t kSleepMinutesText = 901;
inline constexpr uint32_t kSleepSlider = 1001;
inline constexpr uint32_t kSleepActiveCheck = 701;
inline constexpr uint32_t kSleepOkButton = 501;

inline constexpr int32_t kSleepMinMinutes = 1;
inline constexpr int32_t kSleepMaxMinutes = 120;
// What the dialog offers while sleep mode is off.
inline constexpr int32_t kSleepDefaultMinutes = 30;
// The main window's sleep timer ticks once a minute.
inline constexpr uint32_t kSleepTickMs = 60000;

// The one sleep mode of the program; nothing of it is saved between runs.
struct SleepMode {
  bool sleepActive = false;  // the count-down runs
  // Minutes until the sleep action; the slider's position while the dialog is open.
  int32_t minutesLeft = kSleepDefaultMinutes;

  // One minute less; the sleep action is due when the result is 0 or less.
  int32_t countDownMinute() { return --minutesLeft; }
};

// What the dialog asks of the main window.
class SleepModeHost {
 public:
  virtual ~SleepModeHost() = default;
  // Stops the minute timer: the count pauses while the dialog is open.
  virtual void stopSleepTimer() = 0;
  // Starts the minute timer with a full minute and asks for a full repaint.
  virtual void startSleepTimer() = 0;
  // The "Sleep mode" menu row's check mark and the SleepOn indicator follow on.
  virtual void showSleepMode(bool on) = 0;
};

// "%i minutes".
std::u16string minutesLabel(int32_t minutes);

// Runs the dialog from dialogTemplate modally over owner (the main window).
// The count pauses while it is open; OK stores "Active" and the slider's
// minutes; going back to owner closes it keeping the on/off state (minutes
// moved on the slider count). However it ends, the timer starts again with a
// full minute when sleep mode is on.
void runSleepModeDialog(const platform::DialogTemplate& dialogTemplate, platform::Window owner,
                        SleepMode& sleep, SleepModeHost& host);

}  // namespace qv::dialogs
