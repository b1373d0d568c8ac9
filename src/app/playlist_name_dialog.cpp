/*
 * Shows the save-playlist dialog modally. The procedure copies the field's text into a local
 * before ending the dialog, and name is written only after the dialog closes with 1, so every
 * other way out leaves name as it was.
 */
#include "app/playlist_name_dialog.h"

#include "app/resources.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog.h"

namespace qv::app {

bool askPlaylistName(platform::Window owner, std::u16string& name) {
  const platform::DialogTemplate* form = dialogTemplate(kPlaylistNameDialogId);
  if (!form) return false;
  std::u16string typed;
  const auto procedure = [&typed](platform::Window dialog, uint32_t message, uintptr_t first,
                                  intptr_t) -> intptr_t {
    if (message == platform::MsgInitDialog) {
      platform::setItemFocus(dialog, kPresetNameField);
      return 1;
    }
    if (message != platform::MsgCommand) return 0;
    const uint32_t id = platform::commandId(first);
    if (id == kAddPresetOkButton) {
      typed = platform::itemText(dialog, kPresetNameField, kMaxTypedPlaylistName);
      platform::endDialog(dialog, 1);
      return 1;
    }
    if (id == platform::kIdOk) {  // Done in the navigation bar: nothing typed is taken
      platform::endDialog(dialog, platform::kIdCancel);
      return 1;
    }
    return 0;
  };
  // runDialog returns the value passed to endDialog, so only the field's OK button, which ends
  // with 1, gets past this check.
  if (platform::runDialog(*form, owner, procedure) != 1) return false;
  name = std::move(typed);
  return true;
}

}  // namespace qv::app
