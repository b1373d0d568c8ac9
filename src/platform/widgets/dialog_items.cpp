// The public dialog calls: running a dialog, ending it, and reading and
// changing its controls by id.

#include <algorithm>

#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/running_dialog.h"
#include "util/text.h"

namespace qv::platform {

using detail::Dialog;
using detail::findDialog;

namespace {

// Runs f on the dialog's control id; repaints when f reports a change.
template <typename F>
bool withControl(Window dialog, uint32_t id, F f) {
  // Returns false without calling f when the window has no dialog or the dialog has no control
  // with this id. changed() invalidates the window only when f returns true, so a refused change
  // causes no repaint.
  Dialog* d = findDialog(dialog);
  Control* c = d ? d->control(id) : nullptr;
  if (!c || !f(*d, *c)) return false;
  d->changed();
  return true;
}

// Read-only counterpart of withControl: it returns none when the window has no dialog or no such
// control, and otherwise f's result. Nothing is repainted.
template <typename T, typename F>
T readControl(Window dialog, uint32_t id, T none, F f) {
  Dialog* d = findDialog(dialog);
  const Control* c = d ? d->control(id) : nullptr;
  return c ? f(*d, *c) : none;
}

// These are the kinds whose text setItemText may replace. Icon, DropDownList, UpDown and Slider
// fall to the default and are refused.
bool hasText(const Control& c) {
  switch (c.kind) {
    case ControlKind::Static:
    case ControlKind::NumberField:
    case ControlKind::EditField:
    case ControlKind::CheckBox:
    case ControlKind::Button:
    case ControlKind::DefaultButton:
      return true;
    default:
      return false;
  }
}

// Only sliders and up-downs keep a position, a range and a clamp; the range and position calls
// refuse every other kind.
bool hasPosition(const Control& c) {
  return c.kind == ControlKind::Slider || c.kind == ControlKind::UpDown;
}

}  // namespace

// The Dialog lives on this stack frame, so it exists only while run is active. Run's return value
// is handed back unchanged.
intptr_t runDialogLayout(DialogLayout layout, Window owner, DialogProcedure procedure,
                         uintptr_t param) {
  Dialog dialog(std::move(layout), std::move(procedure));
  return dialog.run(owner, param);
}

intptr_t runDialog(const DialogTemplate& dialogTemplate, Window owner, DialogProcedure procedure,
                   uintptr_t param) {
  // Converts the template from dialog units to a pixel layout scaled by the current screen width,
  // then runs it like any other pixel layout.
  return runDialogLayout(layoutFromTemplate(dialogTemplate, screenSize().width), owner,
                         std::move(procedure), param);
}

// Returns whether the window had a running dialog; the result is handed to that dialog only when
// it did.
bool endDialog(Window dialog, intptr_t result) {
  Dialog* d = findDialog(dialog);
  if (d) d->end(result);
  return d != nullptr;
}

bool isDialog(Window dialog) {
  return findDialog(dialog) != nullptr;
}

bool setDialogFullScreen(Window dialog) {
  Dialog* d = findDialog(dialog);
  if (d) d->setFullScreen();
  return d != nullptr;
}

bool setItemText(Window dialog, uint32_t id, std::u16string_view text) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    if (!hasText(c)) return false;
    // Fields are cut to their limit in UTF-16 code units, so with limit 4, u"123456" is stored as
    // u"1234". Other text controls take the whole text.
    c.text = c.isField() ? text.substr(0, c.limit) : text;
    return true;
  });
}

std::u16string itemText(Window dialog, uint32_t id, size_t maxUnits) {
  return readControl(dialog, id, std::u16string(), [&](Dialog&, const Control& c) {
    // A drop-down list reports its selected item's text rather than c.text. With no selection (-1)
    // or an index past the items, the result is empty.
    if (c.kind == ControlKind::DropDownList)
      return c.selection >= 0 && c.selection < static_cast<int>(c.items.size())
                 ? c.items[c.selection].substr(0, maxUnits)
                 : std::u16string();
    // maxUnits counts UTF-16 code units; substr returns the whole text when it is shorter.
    return c.text.substr(0, maxUnits);
  });
}

std::optional<int32_t> itemNumber(Window dialog, uint32_t id) {
  // Parses whatever text the control holds, whatever its kind. An empty optional also comes back
  // for an unknown window or id.
  return readControl(dialog, id, std::optional<int32_t>(),
                     [](Dialog&, const Control& c) { return parseNumber(c.text); });
}

bool setItemNumber(Window dialog, uint32_t id, int32_t value) {
  // The number goes through setItemText, so it passes the same kind check and field limit; a field
  // limit can cut the digits.
  return setItemText(dialog, id, util::decimal(value));
}

bool setItemTextLimit(Window dialog, uint32_t id, size_t maxUnits) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    if (!c.isField()) return false;
    c.limit = maxUnits;
    // Existing text longer than the new limit is cut at once, so the text never exceeds the limit
    // after this call.
    if (c.text.size() > maxUnits) c.text.resize(maxUnits);
    return true;
  });
}

bool setItemChecked(Window dialog, uint32_t id, bool checked) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    if (c.kind != ControlKind::CheckBox) return false;
    c.checked = checked;
    return true;
  });
}

bool itemChecked(Window dialog, uint32_t id) {
  return readControl(dialog, id, false, [](Dialog&, const Control& c) {
    // Returns false both for an unchecked box and for a non-checkbox or unknown id, so callers
    // cannot tell these cases apart.
    return c.kind == ControlKind::CheckBox && c.checked;
  });
}

int addListItem(Window dialog, uint32_t id, std::u16string_view text) {
  // Stays -1 when the control is missing or is not a drop-down list. Otherwise it becomes the new
  // item's zero-based index, for example 2 after two earlier items.
  int index = -1;
  withControl(dialog, id, [&](Dialog&, Control& c) {
    if (c.kind != ControlKind::DropDownList) return false;
    // Items are appended; the current selection is left as it is.
    c.items.emplace_back(text);
    index = static_cast<int>(c.items.size()) - 1;
    return true;
  });
  return index;
}

bool clearList(Window dialog, uint32_t id) {
  return withControl(dialog, id, [](Dialog&, Control& c) {
    if (c.kind != ControlKind::DropDownList) return false;
    c.items.clear();
    // The selection is reset to -1 so it never points past the now-empty list.
    c.selection = -1;
    return true;
  });
}

int listItemCount(Window dialog, uint32_t id) {
  return readControl(dialog, id, 0, [](Dialog&, const Control& c) {
    return c.kind == ControlKind::DropDownList ? static_cast<int>(c.items.size()) : 0;
  });
}

bool selectListItem(Window dialog, uint32_t id, int index) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    // -1 is accepted and clears the selection. Any other index must name an existing item: with 3
    // items, 0..2 are accepted and 3 is refused.
    if (c.kind != ControlKind::DropDownList || index < -1 ||
        index >= static_cast<int>(c.items.size()))
      return false;
    c.selection = index;
    return true;
  });
}

int listSelection(Window dialog, uint32_t id) {
  return readControl(dialog, id, -1, [](Dialog&, const Control& c) {
    return c.kind == ControlKind::DropDownList ? c.selection : -1;
  });
}

bool setItemRange(Window dialog, uint32_t id, int32_t minimum, int32_t maximum) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    if (!hasPosition(c)) return false;
    // Swapped bounds are accepted, so (10, 0) sets the range 0..10.
    c.minimum = std::min(minimum, maximum);
    c.maximum = std::max(minimum, maximum);
    // The current position is re-clamped so it stays inside the new range.
    c.position = c.clamp(c.position);
    return true;
  });
}

bool setItemStep(Window dialog, uint32_t id, int32_t step) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    // Only up-downs step, and only by a positive amount; 0 or a negative step is refused.
    if (c.kind != ControlKind::UpDown || step <= 0) return false;
    c.step = step;
    return true;
  });
}

bool setItemPosition(Window dialog, uint32_t id, int32_t position) {
  return withControl(dialog, id, [&](Dialog& d, Control& c) {
    if (!hasPosition(c)) return false;
    // Up-downs are left to Dialog::setUpDownPosition, while a slider's value is simply clamped to
    // its range.
    if (c.kind == ControlKind::UpDown)
      d.setUpDownPosition(c, position);
    else
      c.position = c.clamp(position);
    return true;
  });
}

int32_t itemPosition(Window dialog, uint32_t id) {
  // Returns 0 for controls without a position, which is also a valid position, so callers cannot
  // tell the two apart.
  return readControl(dialog, id, 0,
                     [](Dialog&, const Control& c) { return hasPosition(c) ? c.position : 0; });
}

bool setItemFont(Window dialog, uint32_t id, const Font& font) {
  return withControl(dialog, id, [&](Dialog&, Control& c) {
    // Any control kind can take a font. An invalid font is refused and leaves the old one in
    // place.
    if (!font.valid()) return false;
    c.font = font;
    return true;
  });
}

Font itemFont(Window dialog, uint32_t id) {
  return readControl(dialog, id, Font(),
                     [](Dialog& d, const Control& c) { return c.font ? *c.font : d.font(); });
}

bool setItemFocus(Window dialog, uint32_t id) {
  Dialog* d = findDialog(dialog);
  // indexOf gives -1 for an unknown id, and a missing dialog also gives -1, so d is dereferenced
  // only when i is valid.
  const int i = d ? d->indexOf(id) : -1;
  if (i < 0 || !d->control(id)->focusable()) return false;
  // The true argument asks focus to scroll the control into view.
  d->focus(i, true);
  return true;
}

uint32_t focusedItem(Window dialog) {
  Dialog* d = findDialog(dialog);
  // kNoControlId covers both a window without a dialog and a dialog in which nothing has focus.
  return d ? d->focusedId() : kNoControlId;
}

Rect itemScreenRect(Window dialog, uint32_t id) {
  Dialog* d = findDialog(dialog);
  // Returns an empty Rect when the window has no dialog.
  return d ? d->screenRectOf(id) : Rect{};
}

}  // namespace qv::platform
