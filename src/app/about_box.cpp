#include "app/about_box.h"

#include <string>

#include "app/user_messages.h"

namespace qv::app {

void showAboutBox(platform::Window owner) {
  std::u16string text(kProgramName);
  text += u"\n";
  text += kProgramVersion;
  text += u"\n\n";
  text += kMp3Credit;
  text += u"\n\n";
  text += kOtherCredits;
  showMessage(owner, MessageKind::Message, text);
}

}  // namespace qv::app
