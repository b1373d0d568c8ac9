// A running dialog's input: stylus and keys routed to its controls, and what
// each control does when used.

#include <algorithm>

#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog_window.h"
#include "platform/widgets/running_dialog.h"
#include "util/text.h"

namespace qv::platform::detail {

namespace {

// The key code that key() treats as erasing the last unit of the focused field.
constexpr uint32_t kKeyBackspace = 8;

}  // namespace

intptr_t Dialog::handle(uint32_t message, uintptr_t first, intptr_t second) {
  const Point p{pointX(second), pointY(second)};
  switch (message) {
    case MsgEraseBackground:
      // Reports the background as handled, leaving the whole picture to paint.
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
      // The close button becomes a kIdOk click. Through command(), it ends the dialog unless the
      // procedure handles it.
      command(packCommand(kIdOk, NotifyClicked));
      return 0;
    case MsgCommand:
      command(first);
      return 0;
    case MsgActivate:
      // When first is zero, any stylus hold, pressed control and open list are dropped, so nothing
      // is left pressed while another window is active.
      if (first == 0) {
        hold_ = Hold::None;
        held_ = -1;
        list_ = -1;
      }
      callProcedure(message, first, second);
      changed();
      return 0;
    case MsgClose:
      // A close that the procedure does not handle ends the dialog with kIdCancel.
      if (!callProcedure(message, first, second)) end(kIdCancel);
      return 0;
    case MsgDestroy:
      callProcedure(message, first, second);
      return 0;
    default:
      // The procedure's nonzero result wins; otherwise the platform's default procedure handles
      // the message.
      if (const intptr_t r = callProcedure(message, first, second)) return r;
      return defaultProcedure(window_, message, first, second);
  }
}

// Touches are tested in order: an open list first, then the scroll bar, then the controls, then a
// drag on empty content. A touch outside an open list closes it, and Hold::Swallowed makes the
// rest of that stroke do nothing.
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
    // Calling stylusMove here makes the content jump to the touched place on the bar straight
    // away.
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
  // The focus is given without scrolling, because the touched control is already on screen.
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
      // Fields have no press behaviour, so touching one only moves the focus.
      held_ = -1;
      break;
  }
  changed();
}

int Dialog::listItemAt(Point p) const {
  const ListGeometry g = listGeometry();
  // Skips a one-pixel border at the top and clamps to the visible rows. For example, with rows 20
  // pixels high starting at 100, y = 145 gives row 2, that is listFirst_ + 2.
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
      // The press counts as inside only while the stylus stays on the held control and, for an
      // up-down, on the same half. The control is redrawn only when that changes.
      const bool inside = hit(p) == held_ && (c.kind != ControlKind::UpDown ||
                                              upDownPartAt(c, toContent(p)) == heldPart_);
      if (inside != heldInside_) {
        heldInside_ = inside;
        changed();
      }
      break;
    }
    case Hold::ScrollBar:
      // Maps the stylus height on the bar to scroll. For example, with a 200-pixel viewport and a
      // maxScroll of 400, 50 pixels below the top scrolls to 100.
      scrollTo(static_cast<int>(int64_t{p.y - viewport_.top} * maxScroll() /
                                std::max(1, viewport_.height())));
      break;
    case Hold::Drag:
      // The content follows the stylus: moving it down 30 pixels scrolls 30 pixels back up.
      scrollTo(dragStartScroll_ - (p.y - dragStartY_));
      break;
    default:
      break;
  }
}

void Dialog::stylusUp(Point p) {
  // A final move makes the release position count. The hold is then saved and cleared before
  // acting, because acting can open a list or reach the procedure.
  stylusMove(p);
  const Hold was = hold_;
  const int index = held_;
  const bool inside = heldInside_;
  hold_ = Hold::None;
  held_ = -1;
  changed();
  // Lifting the stylus outside an open list leaves the list open.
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
  // While a list is open it takes every key.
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
      // Any other key closes the list and keeps the old choice.
      closeList();
      break;
  }
}

void Dialog::sideways(int direction) {
  if (focus_ < 0) return;
  const Control& c = controls()[focus_];
  switch (c.kind) {
    case ControlKind::DropDownList:
      // Stops at the first and last items without wrapping.
      if (!c.items.empty())
        select(focus_,
               std::clamp(c.selection + direction, 0, static_cast<int>(c.items.size()) - 1));
      break;
    case ControlKind::NumberField:
    case ControlKind::EditField:
      // A field without an attached up-down ignores left and right; with one, right steps up and
      // left steps down.
      if (const int upDown = upDownOf(focus_); upDown >= 0) step(upDown, direction);
      break;
    case ControlKind::Slider:
      setSlider(focus_, c.clamp(int64_t{c.position} + direction));
      break;
    case ControlKind::Button:
    case ControlKind::DefaultButton:
      // Moves to the previous or next focusable control in template order, which need not be a
      // button.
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
  // With no focus, or with a field or slider focused, the first default button in template order
  // is pressed; if there is none, nothing happens.
  for (size_t i = 0; i < controls().size(); ++i)
    if (controls()[i].kind == ControlKind::DefaultButton) {
      click(static_cast<int>(i));
      return;
    }
}

void Dialog::typed(char16_t unit) {
  if (focus_ < 0 || !controls()[focus_].isField()) return;
  Control& c = controls()[focus_];
  // Number fields accept only the digits 0 to 9, so no sign can be typed.
  if (c.kind == ControlKind::NumberField && (unit < u'0' || unit > u'9')) return;
  if (unit < 0x20 || unit == 0x7F) return;
  const bool high = unit >= 0xD800 && unit < 0xDC00, low = unit >= 0xDC00 && unit < 0xE000;
  const bool afterHigh = !c.text.empty() && c.text.back() >= 0xD800 && c.text.back() < 0xDC00;
  // A pair goes in whole or not at all; its first half reserves room for both.
  if (low ? !afterHigh : c.text.size() + (high ? 2 : 1) > c.limit) return;
  c.text.push_back(unit);
  changed();
  // The notification waits until the low half completes the pair.
  if (!high) notify(focus_, NotifyTextChanged);
}

void Dialog::erase() {
  if (focus_ < 0 || !controls()[focus_].isField() || controls()[focus_].text.empty()) return;
  std::u16string& text = controls()[focus_].text;
  const bool low = text.back() >= 0xDC00 && text.back() < 0xE000;
  text.pop_back();
  // A low half that follows a high half is removed together with it.
  if (low && !text.empty() && text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();
  changed();
  notify(focus_, NotifyTextChanged);
}

// ---- what controls do ----

intptr_t Dialog::callProcedure(uint32_t message, uintptr_t first, intptr_t second) {
  // Gives 0 when there is no procedure, so the default handling applies.
  return procedure_ ? procedure_(window_, message, first, second) : 0;
}

void Dialog::command(uintptr_t first) {
  const intptr_t handled = callProcedure(MsgCommand, first, 0);
  // Only a kIdOk click ends the dialog on its own. Other commands end it only if the procedure
  // calls endDialog.
  if (!handled && commandId(first) == kIdOk && commandCode(first) == NotifyClicked) end(kIdOk);
}

void Dialog::click(int index) {
  Control& c = controls()[index];
  if (c.kind == ControlKind::CheckBox) {
    // The check box is flipped before the notification, so the procedure reads the new state.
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
    // For example, with range 0..50, step 5, position 10 and the field showing "23", stepping up
    // gives 28. Text that does not parse leaves the step starting from position.
    if (typed && *typed != upDown.position) value = upDown.clamp(*typed);
  }
  setUpDownPosition(upDown, upDown.clamp(value + int64_t{direction} * upDown.step));
  // The notification is sent even when clamping leaves the position unchanged.
  notify(upDownIndex, NotifyPositionChanged);
}

void Dialog::setSlider(int index, int32_t value) {
  Control& c = controls()[index];
  value = c.clamp(value);
  // Moving the slider within the same value sends no notification.
  if (value == c.position) return;
  c.position = value;
  changed();
  notify(index, NotifyPositionChanged);
}

void Dialog::select(int index, int item) {
  // The list closes even when the item is invalid or is the current choice; only a real change is
  // notified.
  closeList();
  Control& c = controls()[index];
  if (item < 0 || item >= static_cast<int>(c.items.size()) || item == c.selection) return;
  c.selection = item;
  changed();
  notify(index, NotifySelectionChanged);
}

int Dialog::buddyOf(int upDownIndex) const {
  const Control& c = controls()[upDownIndex];
  // Uses the explicit buddy id, or else the control just before it in template order. The result
  // is -1 unless that control is a field.
  const int b = c.buddy != kNoControlId ? indexOf(c.buddy) : upDownIndex - 1;
  return b >= 0 && controls()[b].isField() ? b : -1;
}

int Dialog::upDownOf(int fieldIndex) const {
  // Returns the first up-down, in template order, whose buddy is the field.
  for (size_t i = 0; i < controls().size(); ++i)
    if (controls()[i].kind == ControlKind::UpDown && buddyOf(static_cast<int>(i)) == fieldIndex)
      return static_cast<int>(i);
  return -1;
}

void Dialog::focus(int index, bool scroll) {
  if (index == focus_) return;
  focus_ = index;
  // Only key moves pass scroll as true.
  if (scroll) scrollIntoView(index);
  changed();
}

void Dialog::moveFocus(int direction) {
  const int count = static_cast<int>(controls().size());
  // With no focus, moving down starts at the first control and moving up at the last. It stops at
  // the ends without wrapping, and keeps the focus where it is when nothing further takes it.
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
  // The highlight starts on the current choice, or on the first item when nothing is chosen.
  // moveListHighlight scrolls it into view.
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
  // Scrolls the list as little as needed. For example, with 5 visible rows, listFirst_ at 0 and
  // the highlight moved to 7, listFirst_ becomes 3.
  if (listHighlight_ < listFirst_) listFirst_ = listHighlight_;
  if (listHighlight_ >= listFirst_ + visible) listFirst_ = listHighlight_ - visible + 1;
  changed();
}

}  // namespace qv::platform::detail
