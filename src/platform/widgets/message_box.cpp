/*
 * Builds and runs a message box as a pixel-laid-out dialog. layoutMessage places an icon, the
 * wrapped text and one or two buttons for the current screen width. messageBox runs that layout
 * modally with a procedure that ends the dialog on a button click, then maps the dialog's result
 * to MessageResult. No state is kept between calls; each box is laid out afresh from the screen
 * width.
 */
#include "platform/widgets/message_box.h"

#include <algorithm>

#include "platform/graphics/text_layout.h"
#include "platform/screen/device_services.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog_window.h"

namespace qv::platform {

namespace {

// Buttons need only a kind, id, text and rect; every other Control field keeps its default.
Control button(ControlKind kind, uint32_t id, std::u16string_view text, const Rect& rect) {
  Control c;
  c.kind = kind;
  c.id = id;
  c.text = text;
  c.rect = rect;
  return c;
}

// The icon on the left, the wrapped text beside it, the buttons in a row
// below on the right; in pixels, for a card as wide as the screen allows.
DialogLayout layoutMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon,
                           MessageButtons buttons) {
  const int screenWidth = screenSize().width;
  const LookMetrics m(screenWidth);
  DialogLayout layout;
  layout.caption = caption;
  layout.font = m.font();
  // The card's margins and padding (dialog.cpp) leave this much inside.
  const int width = std::max(m.scale(60), screenWidth - 2 * m.scale(10) - 2 * m.scale(6));
  const int inner = m.scale(4), side = m.scale(32);

  Control picture;
  picture.kind = ControlKind::Icon;
  picture.style = static_cast<uint32_t>(icon);
  picture.rect = Rect::fromSize(inner, inner, side, side);
  layout.controls.push_back(picture);

  const int textLeft = inner + side + m.scale(10);
  // The text starts scale(10) right of the icon and takes what remains before the right inner
  // margin. It is at least 1 so the wrap always has a positive width.
  const int textWidth = std::max(1, width - textLeft - inner);
  TextFormat wrap;
  wrap.wordWrap = true;
  // Only the line count of this wrap is used, to size the text's height, measured with the dialog
  // font.
  const int lines =
      static_cast<int>(layoutLines(text, textWidth, 0, wrap, [&](std::u16string_view t) {
                         return layout.font.width(t);
                       }).size());
  // Empty text still gets one line of height.
  const int textHeight = std::max(1, lines) * layout.font.height();
  // Text shorter than the icon is centred on it vertically, so side 32 with text height 16 gives a
  // top of inner + 8. Taller text starts at the top margin.
  const int textTop = inner + std::max(0, (side - textHeight) / 2);
  Control words;
  words.kind = ControlKind::Static;
  words.text = text;
  words.rect = Rect::fromSize(textLeft, textTop, textWidth, textHeight);
  layout.controls.push_back(words);

  const int bw = m.scale(68), bh = m.scale(26), gap = m.scale(8);
  // The buttons sit scale(14) below whichever is taller, the icon or the text.
  const int top = std::max(picture.rect.bottom, words.rect.bottom) + m.scale(14);
  if (buttons == MessageButtons::YesNo) {
    // Yes, the default button, sits left of No, with gap between them; the pair is right-aligned
    // to the inner margin.
    const int right = width - inner;
    layout.controls.push_back(button(ControlKind::DefaultButton, kIdYes, u"Yes",
                                     Rect::fromSize(right - 2 * bw - gap, top, bw, bh)));
    layout.controls.push_back(
        button(ControlKind::Button, kIdNo, u"No", Rect::fromSize(right - bw, top, bw, bh)));
  } else {
    layout.controls.push_back(button(ControlKind::DefaultButton, kIdOk, u"OK",
                                     Rect::fromSize(width - inner - bw, top, bw, bh)));
  }
  // The content height ends one inner margin below the buttons; the Dialog scrolls when this
  // exceeds its viewport.
  layout.content = {width, top + bh + inner};
  return layout;
}

}  // namespace

MessageResult messageBox(Window owner, std::u16string_view text, std::u16string_view caption,
                         MessageIcon icon, MessageButtons buttons) {
  const bool yesNo = buttons == MessageButtons::YesNo;
  const auto procedure = [yesNo](Window box, uint32_t message, uintptr_t first,
                                 intptr_t) -> intptr_t {
    // Only click notifications of commands end the box; every other message returns 0.
    if (message != MsgCommand || commandCode(first) != NotifyClicked) return 0;
    const uint32_t id = commandId(first);
    // kIdOk is read as No in a Yes/No box, which matches the header's rule for the close button.
    if (id == kIdOk) return endDialog(box, yesNo ? kIdNo : kIdOk);
    if (id == kIdYes || id == kIdNo) return endDialog(box, id);
    return 0;
  };
  const intptr_t result =
      runDialogLayout(layoutMessage(text, caption, icon, buttons), owner, procedure, 0);
  // Any result other than the three button ids maps to Failed.
  switch (result) {
    case kIdOk:
      return MessageResult::Ok;
    case kIdYes:
      return MessageResult::Yes;
    case kIdNo:
      return MessageResult::No;
    default:
      return MessageResult::Failed;
  }
}

}  // namespace qv::platform
