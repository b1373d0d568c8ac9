#include "app/about_box.h"

#include <vector>

#include "app/resources.h"
#include "platform/graphics/font.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/back_at_player.h"
#include "platform/widgets/dialog.h"

namespace qv::app {

namespace {

using platform::ControlKind;
using platform::ControlTemplate;

// Dialog units of the credit lines: four lines of the dialog's font.
constexpr int kCreditsHeight = 32;
constexpr int kCreditsGap = 2;

constexpr std::u16string_view kFurtherCredits =
    u"Built with libjpeg, SDL2, SDL2_ttf, FFmpeg (libavcodec), libFLAC, fontconfig, DejaVu "
    u"fonts";

// The program's name line is drawn one and a half times the dialog's font
// height and in bold, the MP3 decoder's credit in bold at the dialog's height.
void setAboutFonts(platform::Window dialog) {
  const int height = platform::itemFont(dialog, kAboutNameText).pixelHeight();
  platform::setItemFont(dialog, kAboutNameText,
                        platform::Font::create(height * 3 / 2, platform::kWeightBold));
  platform::setItemFont(dialog, kAboutMp3CreditText,
                        platform::Font::create(height, platform::kWeightBold));
}

}  // namespace

std::u16string_view furtherCredits() {
  return kFurtherCredits;
}

AboutTemplate aboutTemplate() {
  AboutTemplate about;
  const platform::DialogTemplate* base = dialogTemplate(kAboutDialogId);
  if (!base) return about;
  about.dialog = *base;
  const int added = kCreditsHeight + kCreditsGap;
  for (const ControlTemplate& control : base->controls) {
    if (control.id != kAboutOkButton) {
      about.controls.push_back(control);
      continue;
    }
    // The further credits take the place of the button, which moves down.
    about.controls.push_back({ControlKind::Static, platform::kNoControlId, 4, control.y,
                              base->width - 8, kCreditsHeight, kFurtherCredits,
                              platform::kStyleCentred});
    ControlTemplate button = control;
    button.y += added;
    about.controls.push_back(button);
  }
  about.dialog.height = base->height + added;
  about.dialog.controls = about.controls;
  return about;
}

void showAboutBox(platform::Window owner) {
  const AboutTemplate about = aboutTemplate();
  if (about.controls.empty()) return;
  const auto procedure = [](platform::Window dialog, uint32_t message, uintptr_t first,
                            intptr_t second) -> intptr_t {
    switch (message) {
      case platform::MsgInitDialog:
        // The whole screen: the credits need more room than a card leaves.
        platform::setDialogFullScreen(dialog);
        setAboutFonts(dialog);
        return 1;
      case platform::MsgCommand:
        if (platform::commandId(first) != kAboutOkButton &&
            platform::commandId(first) != platform::kIdOk)
          return 0;
        platform::endDialog(dialog, platform::kIdOk);
        return 1;
      case platform::MsgActivate:
        platform::closeWhenBackAtPlayer(dialog, first, second);
        return 0;
      default:
        return 0;
    }
  };
  platform::runDialog(about.dialog, owner, procedure);
}

}  // namespace qv::app
