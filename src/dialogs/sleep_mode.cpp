/*
 * Runs the sleep mode dialog modally. The minute timer stops before the dialog opens. A window
 * procedure fills the slider and the label on open, keeps minutesLeft in step with the slider, and
 * stores the check box on OK. Afterwards the timer starts again only if sleep mode is on.
 * initDialog, command and confirm all write to the caller's SleepMode, so slider moves count even
 * when the dialog is left without OK.
 */
#include "dialogs/sleep_mode.h"

#include "platform/graphics/font.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/back_at_player.h"
#include "platform/widgets/dialog.h"
#include "util/text.h"

namespace qv::dialogs {

namespace {

using platform::Window;

// The minutes label is bold and this much taller than the dialog's font.
constexpr double kLabelHeightFactor = 1.7;

// Sets the label and the slider together so they agree. Only initDialog calls this; a slider move
// updates just the label, since the slider already stands at the new value.
void showMinutes(Window dialog, int32_t minutes) {
  platform::setItemText(dialog, kSleepMinutesText, minutesLabel(minutes));
  platform::setItemPosition(dialog, kSleepSlider, minutes);
}

void initDialog(Window dialog, SleepMode& sleep) {
  platform::setItemRange(dialog, kSleepSlider, kSleepMinMinutes, kSleepMaxMinutes);
  // The bold label font comes from the label's current one. A 12-pixel font becomes
  // static_cast<int>(12 * 1.7) = 20 pixels, and its clearType setting is kept.
  const platform::Font normal = platform::itemFont(dialog, kSleepMinutesText);
  platform::setItemFont(
      dialog, kSleepMinutesText,
      platform::Font::create(static_cast<int>(normal.pixelHeight() * kLabelHeightFactor),
                             platform::kWeightBold, normal.clearType()));
  // With sleep mode on, the box is checked and the remaining minutes are shown. With it off, the
  // dialog offers kSleepDefaultMinutes instead of whatever count was left.
  if (sleep.sleepActive)
    platform::setItemChecked(dialog, kSleepActiveCheck, true);
  else
    sleep.minutesLeft = kSleepDefaultMinutes;
  showMinutes(dialog, sleep.minutesLeft);
}

void confirm(Window dialog, SleepMode& sleep, SleepModeHost& host) {
  sleep.sleepActive = platform::itemChecked(dialog, kSleepActiveCheck);
  // minutesLeft is read from the slider only when the box is checked; otherwise it keeps what the
  // last slider move stored through command.
  if (sleep.sleepActive) sleep.minutesLeft = platform::itemPosition(dialog, kSleepSlider);
  host.showSleepMode(sleep.sleepActive);
  platform::endDialog(dialog, platform::kIdOk);
}

intptr_t command(Window dialog, uintptr_t first, SleepMode& sleep, SleepModeHost& host) {
  const uint32_t id = platform::commandId(first);
  const uint32_t code = platform::commandCode(first);
  // Each slider move is stored at once, so it survives leaving the dialog without OK.
  if (id == kSleepSlider && code == platform::NotifyPositionChanged) {
    sleep.minutesLeft = platform::itemPosition(dialog, kSleepSlider);
    platform::setItemText(dialog, kSleepMinutesText, minutesLabel(sleep.minutesLeft));
    return 1;
  }
  // The navigation bar's Done button is the dialog's OK as well.
  if ((id == kSleepOkButton || id == platform::kIdOk) && code == platform::NotifyClicked) {
    confirm(dialog, sleep, host);
    return 1;
  }
  return 0;
}

}  // namespace

// Example: 45 gives u"45 minutes".
std::u16string minutesLabel(int32_t minutes) {
  return util::decimal(minutes) + u" minutes";
}

void runSleepModeDialog(const platform::DialogTemplate& dialogTemplate, Window owner,
                        SleepMode& sleep, SleepModeHost& host) {
  // The count pauses first, so no minute tick reaches the main window while the dialog is open.
  host.stopSleepTimer();
  // The procedure captures sleep and host by reference, so every message handler writes to the
  // caller's objects.
  const auto procedure = [&sleep, &host](Window dialog, uint32_t message, uintptr_t first,
                                         intptr_t second) -> intptr_t {
    switch (message) {
      case platform::MsgInitDialog:
        initDialog(dialog, sleep);
        return 1;
      case platform::MsgCommand:
        return command(dialog, first, sleep, host);
      case platform::MsgActivate:
        // Back at the player the on/off state stays as it was.
        platform::closeWhenBackAtPlayer(dialog, first, second);
        return 0;
      default:
        return 0;
    }
  };
  platform::runDialog(dialogTemplate, owner, procedure);
  // The timer restarts however the dialog ended, including going back to the player, whenever
  // sleepActive is set.
  if (sleep.sleepActive) host.startSleepTimer();
}

}  // namespace qv::dialogs
