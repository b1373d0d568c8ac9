/*
 * Maps each MessageKind to a caption and an icon and shows a platform message box. A value outside
 * the three kinds matches no case and shows nothing.
 */
#include "app/user_messages.h"

#include "platform/widgets/message_box.h"

namespace qv::app {

void showMessage(platform::Window owner, MessageKind kind, std::u16string_view text) {
  switch (kind) {
    case MessageKind::Error:
      platform::messageBox(owner, text, u"Error", platform::MessageIcon::Error);
      return;
    case MessageKind::Warning:
      platform::messageBox(owner, text, u"Warning", platform::MessageIcon::Warning);
      return;
    case MessageKind::Message:
      platform::messageBox(owner, text, u"Message", platform::MessageIcon::Information);
      return;
  }
}

}  // namespace qv::app
