// A running dialog: a window of the platform's dialog class whose controls
// live in the Dialog object that runDialog keeps on its stack; its layout and
// painting (its input is in dialog_input.cpp).

#include "platform/widgets/dialog.h"

#include <algorithm>

#include "platform/graphics/text.h"
#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog_window.h"
#include "platform/widgets/running_dialog.h"
#include "util/text.h"

namespace qv::platform::detail {

namespace {

// findDialog treats only windows of this class as carrying a Dialog state.
constexpr std::u16string_view kDialogClass = u"WndDialogClass";
constexpr int kBackdropDimPercent = 45;

// Routes each message to the Dialog. Without one, creation is refused with -1 and other messages
// get default handling.
intptr_t dialogClassProcedure(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  // The running Dialog, on run()'s stack: the window's state from its creation.
  Dialog* dialog = windowState<Dialog>(window);
  if (!dialog) return message == MsgCreate ? -1 : defaultProcedure(window, message, first, second);
  if (message == MsgCreate) {
    dialog->attach(window);
    return 0;
  }
  if (message == MsgDestroy) {
    dialog->handle(message, first, second);
    // Cleared before detach so that any message arriving after destruction gets default handling
    // instead of reaching the Dialog.
    setWindowState(window, nullptr);
    dialog->detach();
    return 0;
  }
  return dialog->handle(message, first, second);
}

}  // namespace

Dialog* findDialog(Window window) {
  // The class is checked before the state is cast, so another window's state is never read as a
  // Dialog.
  return isWindowOfClass(window, kDialogClass) ? windowState<Dialog>(window) : nullptr;
}

// ---- running ----

intptr_t Dialog::run(Window owner, uintptr_t param) {
  registerClass({std::u16string(kDialogClass), dialogClassProcedure, look::kBack, 0});
  // What the screen shows now is what the card dims; the owner when nothing does.
  const Window below = activeWindow() != kNoWindow ? activeWindow() : owner;
  const Window window =
      createWindow(kDialogClass, layout_.caption, reinterpret_cast<uintptr_t>(this), false);
  if (window == kNoWindow) return kDialogFailed;
  // The navigation bar's close button is the dialog's Done.
  if (WindowRecord* record = UiSession::current()->windows().find(window))
    record->doneButton = true;
  // The first focusable control takes the focus unless focus_ was already set.
  for (size_t i = 0; i < controls().size() && focus_ < 0; ++i)
    if (controls()[i].focusable()) focus_ = static_cast<int>(i);
  // The procedure may end the dialog or destroy its window while initialising, so both are checked
  // before it is shown.
  procedure_(window, MsgInitDialog, param, 0);
  if (!ended_ && isWindow(window)) {
    arrange();
    // Captured before showWindow, so the picture is of the window below and not of the dialog.
    if (!fullScreen_) captureBackdrop(below);
    scrollIntoView(focus_);
    showWindow(window, ShowCommand::Show);
    runNestedLoop([this, window] { return ended_ || !isWindow(window); });
  }
  if (isWindow(window)) destroyWindow(window);
  // A window that was destroyed without end() gives kDialogFailed.
  return ended_ ? result_ : kDialogFailed;
}

void Dialog::detach() {
  window_ = kNoWindow;
  hold_ = Hold::None;
  list_ = -1;
}

void Dialog::end(intptr_t result) {
  // The first result wins and later calls are ignored; list_ = -1 closes any open drop-down list.
  if (ended_) return;
  ended_ = true;
  result_ = result;
  list_ = -1;
}

void Dialog::setFullScreen() {
  fullScreen_ = true;
  // Before the first arrange, run's arrange picks up the flag.
  if (arranged_) arrange();
}

Control* Dialog::control(uint32_t id) {
  const int i = indexOf(id);
  return i >= 0 ? &controls()[i] : nullptr;
}

int Dialog::indexOf(uint32_t id) const {
  // Linear search; with duplicate ids the first control wins.
  if (id == kNoControlId) return -1;
  for (size_t i = 0; i < controls().size(); ++i)
    if (controls()[i].id == id) return static_cast<int>(i);
  return -1;
}

Rect Dialog::screenRectOf(uint32_t id) const {
  const int i = indexOf(id);
  if (i < 0) return {};
  const Rect window = windowRect(window_);
  // Content rect to client rect, then shifted by the window's screen origin.
  return toClient(controls()[i].rect).offset(window.left, window.top);
}

void Dialog::setUpDownPosition(Control& upDown, int32_t position) {
  upDown.position = upDown.clamp(position);
  // The index comes from pointer difference, so upDown must be an element of controls(). The
  // buddy's text is cut to its limit, e.g. 1234 with limit 3 shows "123".
  const int b = buddyOf(static_cast<int>(&upDown - controls().data()));
  if (b >= 0) controls()[b].text = util::decimal(upDown.position).substr(0, controls()[b].limit);
  changed();
}

// ---- geometry ----

void Dialog::fitFieldsToUpDowns() {
  for (size_t i = 0; i < controls().size(); ++i) {
    if (controls()[i].kind != ControlKind::UpDown) continue;
    const int b = buddyOf(static_cast<int>(i));
    if (b < 0) continue;
    Control& field = controls()[b];
    const Rect& arrows = controls()[i].rect;
    // Only overlapping arrows reserve room: a field spanning 10..100 with arrows at 80..100 gets
    // an inset of 20.
    if (arrows.left < field.rect.right && arrows.right > field.rect.left)
      field.textInsetRight = std::max(0, field.rect.right - arrows.left);
  }
}

void Dialog::arrange() {
  arranged_ = true;
  Rect r = defaultWindowRect();
  // The height shrinks by the soft key bar but never below zero.
  r.bottom = std::max(r.top, r.bottom - softKeyBarHeight());
  moveWindow(window_, r);
  const Rect client{0, 0, r.width(), r.height()};
  if (fullScreen_) {
    card_ = client;
    viewport_ = client;
  } else {
    const int margin = metrics_.scale(10), pad = metrics_.scale(6);
    // The card is centred. With a 320-wide client, scale 1 and content 500 wide: min(512, 300) =
    // 300, so left = 10.
    const int width = std::min(layout_.content.width + 2 * pad, client.width() - 2 * margin);
    const int height =
        std::min(titleHeight() + layout_.content.height + pad, client.height() - 2 * margin);
    card_ =
        Rect::fromSize((client.width() - width) / 2, (client.height() - height) / 2, width, height);
    // The viewport sits under the title, with pad on the left, right and bottom only.
    viewport_ = {card_.left + pad, card_.top + titleHeight(), card_.right - pad,
                 card_.bottom - pad};
  }
  // Both sides are at least 1. scrollTo re-clamps the offset because maxScroll may have changed.
  content_ = Surface(std::max(1, viewport_.width()), std::max(1, contentHeight()));
  scrollTo(scroll_);
}

void Dialog::captureBackdrop(Window below) {
  const Rect mine = windowRect(window_);
  backdrop_ = Surface(mine.width(), mine.height());
  backdrop_.fill(look::kBack);
  // Skipped when below is the dialog itself; areas not covered stay kBack.
  if (const Surface* picture = below != window_ ? clientSurface(below) : nullptr) {
    const Rect theirs = windowRect(below);
    backdrop_.copyFrom(*picture, theirs.left - mine.left, theirs.top - mine.top);
  }
  dimArea(backdrop_, backdrop_.bounds(), kBackdropDimPercent);
}

void Dialog::scrollTo(int y) {
  scroll_ = std::clamp(y, 0, maxScroll());
  changed();
}

void Dialog::scrollIntoView(int index) {
  if (index < 0 || !arranged_) return;
  const Rect r = controls()[index].rect;
  const int margin = metrics_.scale(4);
  // A control above the view is aligned to the top and one below it to the bottom. With viewport
  // height 200, scroll 0 and a control bottom of 250, it scrolls to 54.
  if (r.top - margin < scroll_)
    scrollTo(r.top - margin);
  else if (r.bottom + margin > scroll_ + viewport_.height())
    scrollTo(r.bottom + margin - viewport_.height());
}

Rect Dialog::scrollBarArea() const {
  return {viewport_.right - metrics_.scale(10), viewport_.top, viewport_.right, viewport_.bottom};
}

int Dialog::hit(Point client) const {
  if (!viewport_.contains(client)) return -1;
  const Point p = toContent(client);
  // Walked backwards so the later, topmost control wins; Static and Icon are never hit.
  for (int i = static_cast<int>(controls().size()) - 1; i >= 0; --i) {
    const Control& c = controls()[i];
    if (c.kind != ControlKind::Static && c.kind != ControlKind::Icon && c.rect.contains(p))
      return i;
  }
  return -1;
}

Dialog::ListGeometry Dialog::listGeometry() const {
  ListGeometry g;
  if (list_ < 0) return g;
  const Control& c = controls()[list_];
  const Rect anchor = toClient(c.rect);
  const Rect window = windowRect(window_);
  const int margin = metrics_.scale(4), ih = itemHeight();
  // At least 1, so an empty list still gets one row.
  const int count = std::max(1, static_cast<int>(c.items.size()));
  const int below = window.height() - margin - anchor.bottom;
  const int above = anchor.top - margin;
  // Opens downward when every item fits below or there is at least as much room below. With ih 20,
  // below 150, above 300 and 10 items, it opens up with (298)/20 = 14 rows, clamped to 10.
  const bool down = count * ih + 2 <= below || below >= above;
  g.visible = std::clamp(((down ? below : above) - 2) / ih, 1, count);
  const int height = g.visible * ih + 2;
  // As wide as the box, or as the widest choice when that is wider and the window allows.
  const Font& font = c.font ? *c.font : layout_.font;
  int width = anchor.width();
  for (const std::u16string& item : c.items)
    width = std::max(width, font.width(item) + 2 * metrics_.scale(8) + 2);
  width = std::min(width, window.width() - 2 * margin);
  // The width is already capped at the window less both margins, so the clamp range is never
  // empty.
  const int left = std::clamp(anchor.left, margin, window.width() - margin - width);
  const int top = down ? anchor.bottom + 1 : anchor.top - 1 - height;
  g.rect = Rect::fromSize(left, top, width, height);
  return g;
}

// ---- painting ----

ControlLook Dialog::lookOf(int index) const {
  ControlLook l;
  l.focused = index == focus_;
  const bool heldHere = held_ == index && (hold_ == Hold::Control || hold_ == Hold::Slider);
  // A held slider always looks pressed; a held control looks pressed only while the pointer is
  // inside it.
  l.pressed = heldHere && (hold_ == Hold::Slider || heldInside_);
  l.pressedPart = heldPart_;
  return l;
}

void Dialog::paint() {
  PaintScope scope(window_);
  Surface* s = scope.surface();
  if (!s) return;
  paintFrame(*s);
  // Every control is redrawn into the content surface, and only the slice at scroll_ is copied to
  // the screen.
  content_.fill(look::kBack);
  for (size_t i = 0; i < controls().size(); ++i)
    drawControl(content_, controls()[i], lookOf(static_cast<int>(i)), layout_.font, metrics_);
  s->copyFrom(content_, viewport_.left, viewport_.top,
              Rect::fromSize(0, scroll_, viewport_.width(), viewport_.height()));
  if (scrollable()) paintScrollBar(*s);
  // The list is painted last, over everything.
  if (list_ >= 0) paintList(*s);
}

void Dialog::paintFrame(Surface& s) {
  if (fullScreen_) {
    s.fill(look::kBack);
    return;
  }
  // The backdrop is the dimmed picture of the window below; the card is drawn over it.
  s.copyFrom(backdrop_, 0, 0);
  fillRoundRect(s, card_, metrics_.scale(8), look::kBack);
  const int pad = metrics_.scale(10);
  TextFormat title;
  title.vertical = VAlign::Centre;
  title.wordEllipsis = true;
  drawText(s, metrics_.font(true), layout_.caption,
           {card_.left + pad, card_.top, card_.right - pad, card_.top + titleHeight()}, title,
           look::kText);
  // The divider sits 4 scaled pixels above the bottom of the title band.
  const int line = card_.top + titleHeight() - metrics_.scale(4);
  s.fill({card_.left + pad, line, card_.right - pad, line + 1}, look::kDivider);
}

void Dialog::paintScrollBar(Surface& s) {
  const int w = metrics_.scale(4), gap = metrics_.scale(2);
  const Rect track{viewport_.right - gap - w, viewport_.top + gap, viewport_.right - gap,
                   viewport_.bottom - gap};
  fillRoundRect(s, track, w / 2, look::kDivider);
  const int total = std::max(1, layout_.content.height);
  // The thumb is the visible share of the track, at least 3 widths: a 190 track, 200 viewport and
  // 800 content give 47.
  const int thumb = std::max(3 * w, track.height() * viewport_.height() / total);
  // max(1, ...) avoids dividing by zero when nothing scrolls.
  const int top = track.top + (track.height() - thumb) * scroll_ / std::max(1, maxScroll());
  fillRoundRect(s, {track.left, top, track.right, top + thumb}, w / 2, look::kScrollThumb);
}

void Dialog::paintList(Surface& s) {
  const ListGeometry g = listGeometry();
  const Control& c = controls()[list_];
  // A 30 percent dimmed shadow, offset by (2, 3) scaled pixels.
  dimArea(s, g.rect.offset(metrics_.scale(2), metrics_.scale(3)), 30);
  frameRoundRect(s, g.rect, metrics_.scale(4), 1, look::kAccent, look::kBack);
  const Font& font = c.font ? *c.font : layout_.font;
  TextFormat f;
  f.vertical = VAlign::Centre;
  f.wordEllipsis = true;
  const int ih = itemHeight(), inset = metrics_.scale(3), pad = metrics_.scale(8);
  for (int k = 0; k < g.visible; ++k) {
    // listFirst_ is the first item shown; rows past the last item are not drawn.
    const int item = listFirst_ + k;
    if (item >= static_cast<int>(c.items.size())) break;
    const Rect row{g.rect.left + inset, g.rect.top + 1 + k * ih, g.rect.right - inset,
                   g.rect.top + 1 + (k + 1) * ih};
    const bool highlighted = item == listHighlight_;
    if (highlighted)
      fillRoundRect(s, {row.left, row.top + 1, row.right, row.bottom - 1}, metrics_.scale(3),
                    look::kAccent);
    // The highlight is white on accent, the current selection is in accent, and the rest use the
    // text colour.
    const Colour text = highlighted ? kWhite : item == c.selection ? look::kAccent : look::kText;
    const Rect area{row.left + pad - inset, row.top, row.right - pad, row.bottom};
    drawText(s, fittingFont(font, c.items[item], area.width()), c.items[item], area, f, text);
  }
}

}  // namespace qv::platform::detail
