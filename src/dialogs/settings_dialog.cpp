/*
 * Runs the modal settings dialog. On initialisation it fills the lists, number fields, arrows and
 * check boxes from the Player's output settings and the host's choices. On apply it reads them
 * back and hands the output settings and choices to the host. A cancel, or a return to the player,
 * ends it without storing anything.
 */
#include "dialogs/settings_dialog.h"

#include <algorithm>
#include <optional>

#include "platform/screen/window_messages.h"
#include "platform/widgets/back_at_player.h"
#include "platform/widgets/dialog.h"

namespace qv::dialogs {

namespace {

using platform::Window;

constexpr int kLowPriorityItem = 0;
constexpr int kNormalPriorityItem = 1;
constexpr int kStopMusicItem = 0;
constexpr int kCloseApplicationItem = 1;

template <size_t N>
void fillList(Window dialog, uint32_t id, const std::array<std::u16string_view, N>& items,
              int selected) {
  // Items are added in array order, so an item's index is its position in the array, and the given
  // index is then selected.
  for (std::u16string_view item : items) platform::addListItem(dialog, id, item);
  platform::selectListItem(dialog, id, selected);
}

void initNumber(Window dialog, uint32_t field, uint32_t arrows, int32_t minimum, int32_t maximum,
                int32_t step, int32_t value) {
  // The arrows get their range and step before their position, and the field shows the same value
  // as text.
  platform::setItemRange(dialog, arrows, minimum, maximum);
  platform::setItemStep(dialog, arrows, step);
  platform::setItemPosition(dialog, arrows, value);
  platform::setItemNumber(dialog, field, value);
}

void initDialog(Window dialog, const platform::SoftKeyBarSpec& bar, const engine::Player& player,
                const SettingsChoices& choices) {
  platform::createSoftKeyBar(dialog, bar);
  platform::setDialogFullScreen(dialog);

  const engine::OutputSettings output = player.getOutputSettings();
  fillList(dialog, kThreadPriorityList, kThreadPriorityItems,
           output.decodePriority == kLowPriorityLevel ? kLowPriorityItem : kNormalPriorityItem);
  fillList(dialog, kSleepActionList, kSleepActionItems,
           choices.sleepAction != 0 ? kCloseApplicationItem : kStopMusicItem);
  // The stored action is used directly as the list index.
  fillList(dialog, kLeftSoftKeyList, kLeftSoftKeyItems, choices.leftSoftKeyAction);

  initNumber(dialog, kPrebufferLengthField, kPrebufferLengthArrows, kMinQueueLengthMs,
             kMaxQueueLengthMs, kQueueLengthStepMs, output.queueLengthMs);
  initNumber(dialog, kOutputPrebufferField, kOutputPrebufferArrows, 0, kMaxPrebufferPercent,
             kPrebufferStepPercent, output.prebufferPercent);

  platform::setItemChecked(dialog, kClearTypeCheck, choices.clearType);
  platform::setItemChecked(dialog, kLockKeysCheck, choices.lockKeysInStandby);
  platform::setItemChecked(dialog, kPrevNextChangesSongCheck, choices.prevNextChangesSong);
  platform::setItemChecked(dialog, kTitlesFromTagsCheck, choices.titlesFromTags);
}

// An emptied field (or one that holds no number) keeps the value it had.
engine::OutputSettings chosenOutput(Window dialog, engine::OutputSettings output) {
  // Typed values are clamped, not refused, so a prebuffer of 150 becomes kMaxPrebufferPercent and
  // -5 becomes 0.
  if (const std::optional<int32_t> ms = platform::itemNumber(dialog, kPrebufferLengthField))
    output.queueLengthMs = std::clamp(*ms, kMinQueueLengthMs, kMaxQueueLengthMs);
  if (const std::optional<int32_t> percent = platform::itemNumber(dialog, kOutputPrebufferField))
    output.prebufferPercent = std::clamp(*percent, 0, kMaxPrebufferPercent);
  // Any selection other than Low, including none, stores the normal level.
  output.decodePriority = platform::listSelection(dialog, kThreadPriorityList) == kLowPriorityItem
                              ? kLowPriorityLevel
                              : kNormalPriorityLevel;
  return output;
}

SettingsChoices chosenChoices(Window dialog, SettingsChoices choices) {
  choices.sleepAction =
      platform::listSelection(dialog, kSleepActionList) == kCloseApplicationItem ? 1 : 0;
  // With nothing selected (a negative result) the stored action is kept.
  if (const int action = platform::listSelection(dialog, kLeftSoftKeyList); action >= 0)
    choices.leftSoftKeyAction = action;
  choices.clearType = platform::itemChecked(dialog, kClearTypeCheck);
  choices.lockKeysInStandby = platform::itemChecked(dialog, kLockKeysCheck);
  choices.prevNextChangesSong = platform::itemChecked(dialog, kPrevNextChangesSongCheck);
  choices.titlesFromTags = platform::itemChecked(dialog, kTitlesFromTagsCheck);
  return choices;
}

void apply(Window dialog, const engine::Player& player, SettingsHost& host) {
  // The choices are read from the dialog before the output settings go to the host, then stored,
  // and only then does the dialog end.
  const SettingsChoices choices = chosenChoices(dialog, host.settingsChoices());
  host.applyOutputSettings(chosenOutput(dialog, player.getOutputSettings()));
  host.storeSettingsChoices(choices);
  platform::endDialog(dialog, platform::kIdOk);
}

}  // namespace

void runSettingsDialog(const platform::DialogTemplate& dialogTemplate,
                       const platform::SoftKeyBarSpec& bar, Window owner, engine::Player& player,
                       SettingsHost& host) {
  // Key 0 cancels and key 1 applies, so the bar's keys must come in that order.
  const uint32_t cancelCommand = bar.keys[0].command;
  const uint32_t applyCommand = bar.keys[1].command;
  const auto procedure = [&, owner](Window dialog, uint32_t message, uintptr_t first,
                                    intptr_t second) -> intptr_t {
    switch (message) {
      case platform::MsgInitDialog:
        initDialog(dialog, bar, player, host.settingsChoices());
        return 1;
      case platform::MsgCommand: {
        const uint32_t id = platform::commandId(first);
        // Done in the navigation bar applies just as the right key does.
        const bool applying = id == applyCommand || id == platform::kIdOk;
        // The controls' own notifications end here without closing the dialog.
        if (!applying && id != cancelCommand) return 1;  // the controls need nothing more
        // The Player goes with the main window (the sleep timer may close the
        // program under the dialog): without it nothing is stored.
        if (applying && platform::isWindow(owner))
          apply(dialog, player, host);
        else
          platform::endDialog(dialog, platform::kIdCancel);
        return 1;
      }
      case platform::MsgActivate:
        // Back at the player nothing is stored.
        platform::closeWhenBackAtPlayer(dialog, first, second);
        return 0;
      case platform::MsgDestroy:
        // This removes the soft-key bar that initDialog created.
        platform::destroySoftKeyBar(dialog);
        return 0;
      default:
        return 0;
    }
  };
  // The dialog's result is not needed, since apply has already stored everything before the dialog
  // ends.
  platform::runDialog(dialogTemplate, owner, procedure);
}

}  // namespace qv::dialogs
