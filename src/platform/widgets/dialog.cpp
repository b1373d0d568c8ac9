// A running dialog: a window of the platform's dialog class whose controls
// live in the Dialog object that runDialog keeps on its stack.

#include "platform/widgets/dialog.h"

#include <algorithm>
#include <map>

#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/text.h"
#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog_window.h"
#include "platform/widgets/running_dialog.h"
#include "util/text.h"

namespace qv::platform::detail {

namespace {

constexpr std::u16string_view kDialogClass = u"WndDialogClass";
constexpr int kBackdropDimPercent = 45;
constexpr uint32_t kKeyBackspace = 8;

std::map<Window, Dialog*>& registry() {
  static std::map<Window, Dialog*> dialogs;  // user-interface thread only
  return dialogs;
}

intptr_t dialogClassProcedure(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  if (message == MsgCreate) {
    auto* dialog = reinterpret_cast<Dialog*>(first);
    if (!dialog) return -1;
    registry()[window] = dialog;
    dialog->attach(window);
    return 0;
  }
  Dialog* dialog = findDialog(window);
  if (!dialog) return defaultProcedure(window, message, first, second);
  if (message == MsgDestroy) {
    dialog->handle(message, first, second);
    registry().erase(window);
    dialog->detach();
    return 0;
  }
  return dialog->handle(message, first, second);
}

}  // namespace

Dialog* findDialog(Window window) {
  auto it = registry().find(window);
  return it == registry().end() ? nullptr : it->second;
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
  for (size_t i = 0; i < controls().size() && focus_ < 0; ++i)
    if (controls()[i].focusable()) focus_ = static_cast<int>(i);
  procedure_(window, MsgInitDialog, param, 0);
  if (!ended_ && isWindow(window)) {
    arrange();
    if (!fullScreen_) captureBackdrop(below);
    scrollIntoView(focus_);
    showWindow(window, ShowCommand::Show);
    runNestedLoop([this, window] { return ended_ || !isWindow(window); });
  }
  if (isWindow(window)) destroyWindow(window);
  return ended_ ? result_ : kDialogFailed;
}

void Dialog::detach() {
  window_ = kNoWindow;
  hold_ = Hold::None;
  list_ = -1;
}

void Dialog::end(intptr_t result) {
  if (ended_) return;
  ended_ = true;
  result_ = result;
  list_ = -1;
}

void Dialog::setFullScreen() {
  fullScreen_ = true;
  if (arranged_) arrange();
}

Control* Dialog::control(uint32_t id) {
  const int i = indexOf(id);
  return i >= 0 ? &controls()[i] : nullptr;
}

int Dialog::indexOf(uint32_t id) const {
  if (id == kNoControlId) return -1;
  for (size_t i = 0; i < controls().size(); ++i)
    if (controls()[i].id == id) return static_cast<int>(i);
  return -1;
}

Rect Dialog::screenRectOf(uint32_t id) const {
  const int i = indexOf(id);
  if (i < 0) return {};
  const Rect window = windowRect(window_);
  return toClient(controls()[i].rect).offset(window.left, window.top);
}

void Dialog::setUpDownPosition(Control& upDown, int32_t position) {
  upDown.position = upDown.clamp(position);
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
    if (arrows.left < field.rect.right && arrows.right > field.rect.left)
      field.textInsetRight = std::max(0, field.rect.right - arrows.left);
  }
}

void Dialog::arrange() {
  arranged_ = true;
  Rect r = defaultWindowRect();
  r.bottom = std::max(r.top, r.bottom - softKeyBarHeight());
  moveWindow(window_, r);
  const Rect client{0, 0, r.width(), r.height()};
  if (fullScreen_) {
    card_ = client;
    viewport_ = client;
  } else {
    const int margin = metrics_.scale(10), pad = metrics_.scale(6);
    const int width = std::min(layout_.content.width + 2 * pad, client.width() - 2 * margin);
    const int height =
        std::min(titleHeight() + layout_.content.height + pad, client.height() - 2 * margin);
    card_ =
        Rect::fromSize((client.width() - width) / 2, (client.height() - height) / 2, width, height);
    viewport_ = {card_.left + pad, card_.top + titleHeight(), card_.right - pad,
                 card_.bottom - pad};
  }
  content_ = Surface(std::max(1, viewport_.width()), std::max(1, contentHeight()));
  scrollTo(scroll_);
}

void Dialog::captureBackdrop(Window below) {
  const Rect mine = windowRect(window_);
  backdrop_ = Surface(mine.width(), mine.height());
  backdrop_.fill(look::kBack);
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
  const int count = std::max(1, static_cast<int>(c.items.size()));
  const int below = window.height() - margin - anchor.bottom;
  const int above = anchor.top - margin;
  const bool down = count * ih + 2 <= below || below >= above;
  g.visible = std::clamp(((down ? below : above) - 2) / ih, 1, count);
  const int height = g.visible * ih + 2;
  // As wide as the box, or as the widest choice when that is wider and the window allows.
  const Font& font = c.font ? *c.font : layout_.font;
  int width = anchor.width();
  for (const std::u16string& item : c.items)
    width = std::max(width, font.width(item) + 2 * metrics_.scale(8) + 2);
  width = std::min(width, window.width() - 2 * margin);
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
  l.pressed = heldHere && (hold_ == Hold::Slider || heldInside_);
  l.pressedPart = heldPart_;
  return l;
}

void Dialog::paint() {
  PaintScope scope(window_);
  Surface* s = scope.surface();
  if (!s) return;
  paintFrame(*s);
  content_.fill(look::kBack);
  for (size_t i = 0; i < controls().size(); ++i)
    drawControl(content_, controls()[i], lookOf(static_cast<int>(i)), layout_.font, metrics_);
  s->copyFrom(content_, viewport_.left, viewport_.top,
              Rect::fromSize(0, scroll_, viewport_.width(), viewport_.height()));
  if (scrollable()) paintScrollBar(*s);
  if (list_ >= 0) paintList(*s);
}

void Dialog::paintFrame(Surface& s) {
  if (fullScreen_) {
    s.fill(look::kBack);
    return;
  }
  s.copyFrom(backdrop_, 0, 0);
  fillRoundRect(s, card_, metrics_.scale(8), look::kBack);
  const int pad = metrics_.scale(10);
  TextFormat title;
  title.vertical = VAlign::Centre;
  title.wordEllipsis = true;
  drawText(s, metrics_.font(true), layout_.caption,
           {card_.left + pad, card_.top, card_.right - pad, card_.top + titleHeight()}, title,
           look::kText);
  const int line = card_.top + titleHeight() - metrics_.scale(4);
  s.fill({card_.left + pad, line, card_.right - pad, line + 1}, look::kDivider);
}

void Dialog::paintScrollBar(Surface& s) {
  const int w = metrics_.scale(4), gap = metrics_.scale(2);
  const Rect track{viewport_.right - gap - w, viewport_.top + gap, viewport_.right - gap,
                   viewport_.bottom - gap};
  fillRoundRect(s, track, w / 2, look::kDivider);
  const int total = std::max(1, layout_.content.height);
  const int thumb = std::max(3 * w, track.height() * viewport_.height() / total);
  const int top = track.top + (track.height() - thumb) * scroll_ / std::max(1, maxScroll());
  fillRoundRect(s, {track.left, top, track.right, top + thumb}, w / 2, look::kScrollThumb);
}

void Dialog::paintList(Surface& s) {
  const ListGeometry g = listGeometry();
  const Control& c = controls()[list_];
  dimArea(s, g.rect.offset(metrics_.scale(2), metrics_.scale(3)), 30);
  frameRoundRect(s, g.rect, metrics_.scale(4), 1, look::kAccent, look::kBack);
  const Font& font = c.font ? *c.font : layout_.font;
  TextFormat f;
  f.vertical = VAlign::Centre;
  f.wordEllipsis = true;
  const int ih = itemHeight(), inset = metrics_.scale(3), pad = metrics_.scale(8);
  for (int k = 0; k < g.visible; ++k) {
    const int item = listFirst_ + k;
    if (item >= static_cast<int>(c.items.size())) break;
    const Rect row{g.rect.left + inset, g.rect.top + 1 + k * ih, g.rect.right - inset,
                   g.rect.top + 1 + (k + 1) * ih};
    const bool highlighted = item == listHighlight_;
    if (highlighted)
      fillRoundRect(s, {row.left, row.top + 1, row.right, row.bottom - 1}, metrics_.scale(3),
                    look::kAccent);
    const Colour text = highlighted ? kWhite : item == c.selection ? look::kAccent : look::kText;
    const Rect area{row.left + pad - inset, row.top, row.right - pad, row.bottom};
    drawText(s, fittingFont(font, c.items[item], area.width()), c.items[item], area, f, text);
  }
}

// ---- input ----

intptr_t Dialog::handle(uint32_t message, uintptr_t first, intptr_t second) {
  const Point p{pointX(second), pointY(second)};
  switch (message) {
    case MsgEraseBackground:
      return 1;
    case MsgPaint:
      paint();
      return 0;
    case MsgStylusDown:
      stylusDown(p);
      return 0;
    case MsgStylusMove:
      stylusMove(p);
      return 0;
    case MsgStylusUp:
      stylusUp(p);
      return 0;
    case MsgKeyDown:
      key(static_cast<uint32_t>(first));
      return 0;
    case MsgChar:
      typed(static_cast<char16_t>(first));
      return 0;
    case MsgCloseButton:
      command(packCommand(kIdOk, NotifyClicked));
      return 0;
    case MsgCommand:
      command(first);
      return 0;
    case MsgActivate:
      if (first == 0) {
        hold_ = Hold::None;
        held_ = -1;
        list_ = -1;
      }
      callProcedure(message, first, second);
      changed();
      return 0;
    case MsgClose:
      if (!callProcedure(message, first, second)) end(kIdCancel);
      return 0;
    case MsgDestroy:
      callProcedure(message, first, second);
      return 0;
    default:
      if (const intptr_t r = callProcedure(message, first, second)) return r;
      return defaultProcedure(window_, message, first, second);
  }
}

void Dialog::stylusDown(Point p) {
  hold_ = Hold::None;
  held_ = -1;
  if (list_ >= 0) {
    if (listGeometry().rect.contains(p)) {
      hold_ = Hold::List;
      moveListHighlight(listItemAt(p));
    } else {
      closeList();
      hold_ = Hold::Swallowed;
    }
    return;
  }
  if (scrollable() && scrollBarArea().contains(p)) {
    hold_ = Hold::ScrollBar;
    stylusMove(p);
    return;
  }
  const int i = hit(p);
  if (i >= 0) {
    pressControl(i, p);
  } else if (scrollable() && viewport_.contains(p)) {
    hold_ = Hold::Drag;
    dragStartY_ = p.y;
    dragStartScroll_ = scroll_;
  }
}

void Dialog::pressControl(int i, Point p) {
  Control& c = controls()[i];
  if (c.focusable()) focus(i, false);
  held_ = i;
  heldInside_ = true;
  switch (c.kind) {
    case ControlKind::Slider:
      hold_ = Hold::Slider;
      setSlider(i, sliderValueAt(c, toContent(p).x, metrics_));
      break;
    case ControlKind::UpDown:
      hold_ = Hold::Control;
      heldPart_ = upDownPartAt(c, toContent(p));
      break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
    case ControlKind::DropDownList:
      hold_ = Hold::Control;
      break;
    default:
      held_ = -1;
      break;
  }
  changed();
}

int Dialog::listItemAt(Point p) const {
  const ListGeometry g = listGeometry();
  const int k = std::clamp((p.y - g.rect.top - 1) / itemHeight(), 0, g.visible - 1);
  return listFirst_ + k;
}

void Dialog::stylusMove(Point p) {
  switch (hold_) {
    case Hold::List:
      if (listGeometry().rect.contains(p)) moveListHighlight(listItemAt(p));
      break;
    case Hold::Slider:
      setSlider(held_, sliderValueAt(controls()[held_], toContent(p).x, metrics_));
      break;
    case Hold::Control: {
      const Control& c = controls()[held_];
      const bool inside = hit(p) == held_ && (c.kind != ControlKind::UpDown ||
                                              upDownPartAt(c, toContent(p)) == heldPart_);
      if (inside != heldInside_) {
        heldInside_ = inside;
        changed();
      }
      break;
    }
    case Hold::ScrollBar:
      scrollTo(static_cast<int>(int64_t{p.y - viewport_.top} * maxScroll() /
                                std::max(1, viewport_.height())));
      break;
    case Hold::Drag:
      scrollTo(dragStartScroll_ - (p.y - dragStartY_));
      break;
    default:
      break;
  }
}

void Dialog::stylusUp(Point p) {
  stylusMove(p);
  const Hold was = hold_;
  const int index = held_;
  const bool inside = heldInside_;
  hold_ = Hold::None;
  held_ = -1;
  changed();
  if (was == Hold::List && listGeometry().rect.contains(p)) select(list_, listItemAt(p));
  if (was == Hold::Control && inside) releaseControl(index);
}

void Dialog::releaseControl(int i) {
  switch (controls()[i].kind) {
    case ControlKind::UpDown:
      step(i, heldPart_);
      break;
    case ControlKind::DropDownList:
      openList(i);
      break;
    default:
      click(i);
      break;
  }
}

void Dialog::key(uint32_t code) {
  if (list_ >= 0) {
    listKey(code);
    return;
  }
  switch (code) {
    case KeyUp:
      moveFocus(-1);
      break;
    case KeyDown:
      moveFocus(1);
      break;
    case KeyLeft:
      sideways(-1);
      break;
    case KeyRight:
      sideways(1);
      break;
    case KeyAction:
      activate(focus_);
      break;
    case kKeyBackspace:
      erase();
      break;
    default:
      break;
  }
}

void Dialog::listKey(uint32_t code) {
  switch (code) {
    case KeyUp:
      moveListHighlight(listHighlight_ - 1);
      break;
    case KeyDown:
      moveListHighlight(listHighlight_ + 1);
      break;
    case KeyAction:
      select(list_, listHighlight_);
      break;
    default:
      closeList();
      break;
  }
}

void Dialog::sideways(int direction) {
  if (focus_ < 0) return;
  const Control& c = controls()[focus_];
  switch (c.kind) {
    case ControlKind::DropDownList:
      if (!c.items.empty())
        select(focus_,
               std::clamp(c.selection + direction, 0, static_cast<int>(c.items.size()) - 1));
      break;
    case ControlKind::NumberField:
    case ControlKind::EditField:
      if (const int upDown = upDownOf(focus_); upDown >= 0) step(upDown, direction);
      break;
    case ControlKind::Slider:
      setSlider(focus_, c.clamp(int64_t{c.position} + direction));
      break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
      moveFocus(direction);
      break;
    default:
      break;
  }
}

void Dialog::activate(int index) {
  const ControlKind kind = index >= 0 ? controls()[index].kind : ControlKind::Static;
  switch (kind) {
    case ControlKind::Button:
    case ControlKind::DefaultButton:
    case ControlKind::CheckBox:
      click(index);
      return;
    case ControlKind::DropDownList:
      openList(index);
      return;
    default:
      break;
  }
  for (size_t i = 0; i < controls().size(); ++i)
    if (controls()[i].kind == ControlKind::DefaultButton) {
      click(static_cast<int>(i));
      return;
    }
}

void Dialog::typed(char16_t unit) {
  if (focus_ < 0 || !controls()[focus_].isField()) return;
  Control& c = controls()[focus_];
  if (c.kind == ControlKind::NumberField && (unit < u'0' || unit > u'9')) return;
  if (unit < 0x20 || unit == 0x7F) return;
  const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
  const bool afterHigh = !c.text.empty() && c.text.back() >= 0xD800 && c.text.back() < 0xDC00;
  // A pair goes in whole or not at all; its first half reserves room for both.
  if (low ? !afterHigh : c.text.size() + (high ? 2 : 1) > c.limit) return;
  c.text.push_back(unit);
  changed();
  if (!high) notify(focus_, NotifyTextChanged);
}

void Dialog::erase() {
  if (focus_ < 0 || !controls()[focus_].isField() || controls()[focus_].text.empty()) return;
  std::u16string& text = controls()[focus_].text;
  const bool low = text.back() >= 0xDC00 && text.back() < 0xE000;
  text.pop_back();
  if (low && !text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
  changed();
  notify(focus_, NotifyTextChanged);
}

// ---- what controls do ----

intptr_t Dialog::callProcedure(uint32_t message, uintptr_t first, intptr_t second) {
  return procedure_ ? procedure_(window_, message, first, second) : 0;
}

void Dialog::command(uintptr_t first) {
  const intptr_t handled = callProcedure(MsgCommand, first, 0);
  if (!handled && commandId(first) == kIdOk && commandCode(first) == NotifyClicked) end(kIdOk);
}

void Dialog::click(int index) {
  Control& c = controls()[index];
  if (c.kind == ControlKind::CheckBox) {
    c.checked = !c.checked;
    changed();
  }
  notify(index, NotifyClicked);
}

void Dialog::step(int upDownIndex, int direction) {
  Control& upDown = controls()[upDownIndex];
  int64_t value = upDown.position;
  const int b = buddyOf(upDownIndex);
  if (b >= 0) {
    // What the user typed counts, so the step starts from it.
    const std::optional<int32_t> typed = parseNumber(controls()[b].text);
    if (typed && *typed != upDown.position) value = upDown.clamp(*typed);
  }
  setUpDownPosition(upDown, upDown.clamp(value + int64_t{direction} * upDown.step));
  notify(upDownIndex, NotifyPositionChanged);
}

void Dialog::setSlider(int index, int32_t value) {
  Control& c = controls()[index];
  value = c.clamp(value);
  if (value == c.position) return;
  c.position = value;
  changed();
  notify(index, NotifyPositionChanged);
}

void Dialog::select(int index, int item) {
  closeList();
  Control& c = controls()[index];
  if (item < 0 || item >= static_cast<int>(c.items.size()) || item == c.selection) return;
  c.selection = item;
  changed();
  notify(index, NotifySelectionChanged);
}

int Dialog::buddyOf(int upDownIndex) const {
  const Control& c = controls()[upDownIndex];
  const int b = c.buddy != kNoControlId ? indexOf(c.buddy) : upDownIndex - 1;
  return b >= 0 && controls()[b].isField() ? b : -1;
}

int Dialog::upDownOf(int fieldIndex) const {
  for (size_t i = 0; i < controls().size(); ++i)
    if (controls()[i].kind == ControlKind::UpDown && buddyOf(static_cast<int>(i)) == fieldIndex)
      return static_cast<int>(i);
  return -1;
}

void Dialog::focus(int index, bool scroll) {
  if (index == focus_) return;
  focus_ = index;
  if (scroll) scrollIntoView(index);
  changed();
}

void Dialog::moveFocus(int direction) {
  const int count = static_cast<int>(controls().size());
  int i = focus_ >= 0 ? focus_ + direction : (direction > 0 ? 0 : count - 1);
  for (; i >= 0 && i < count; i += direction)
    if (controls()[i].focusable()) {
      focus(i, true);
      return;
    }
}

void Dialog::openList(int index) {
  list_ = index;
  listFirst_ = 0;
  moveListHighlight(std::max(0, controls()[index].selection));
  changed();
}

void Dialog::closeList() {
  if (list_ < 0) return;
  list_ = -1;
  changed();
}

void Dialog::moveListHighlight(int to) {
  const int count = static_cast<int>(controls()[list_].items.size());
  if (count == 0) return;
  listHighlight_ = std::clamp(to, 0, count - 1);
  const int visible = listGeometry().visible;
  if (listHighlight_ < listFirst_) listFirst_ = listHighlight_;
  if (listHighlight_ >= listFirst_ + visible) listFirst_ = listHighlight_ - visible + 1;
  changed();
}

}  // namespace qv::platform::detail
