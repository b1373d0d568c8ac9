#pragma once
// Modal dialogs from templates (dialog_template.h), drawn by the platform in
// the device's look and run in a nested message loop until they end.
// User-interface thread only.
//
// A dialog is a window (its caption shows in the navigation bar) whose
// dialog procedure receives:
//   MsgInitDialog   once the controls exist, before the dialog is shown
//                   (first: the parameter given to runDialog);
//   MsgCommand      packCommand(id, notification) from buttons and controls
//                   (the Notify* codes below), from the dialog's soft-key bar,
//                   and kIdOk from the navigation bar's close button (Done);
//   MsgActivate     activation and deactivation, with the window on the other
//                   side of the change;
//   MsgTimer, MsgDestroy, and the program's own messages (MsgUser and above).
// It returns nonzero for what it handled. A kIdOk command that the procedure
// leaves alone ends the dialog with kIdOk.
//
// Without setDialogFullScreen a dialog is a card in the middle of the screen
// over a dimmed picture of the window below it. Stylus: a control takes the
// focus when touched. Keys: up and down move the focus from control to
// control in template order; action presses the focused button or check box,
// opens and chooses in a drop-down list, and presses the default button from
// a field or the slider; left and right change a drop-down list's choice, step
// a number field's up-down arrows (right up, left down), move the slider, and
// move the focus between buttons.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/screen/window_system.h"
#include "platform/widgets/dialog_template.h"

namespace qv::platform {

// (dialog, message, first, second) -> nonzero when handled.
using DialogProcedure = std::function<intptr_t(Window, uint32_t, uintptr_t, intptr_t)>;

// The command of the navigation bar's close button in a dialog (its Done button).
inline constexpr uint32_t kIdOk = 1;
// What a dialog that receives MsgClose and leaves it alone ends with.
inline constexpr uint32_t kIdCancel = 2;
// What runDialog returns when the dialog could not run, or the quit message
// arrived before it ended.
inline constexpr intptr_t kDialogFailed = -1;

// Notification codes in the high half of MsgCommand's first parameter.
inline constexpr uint32_t NotifyClicked = 0;           // button pressed, check box flipped
inline constexpr uint32_t NotifySelectionChanged = 1;  // drop-down list: a new choice
inline constexpr uint32_t NotifyTextChanged = 2;       // field: typed or erased text
inline constexpr uint32_t NotifyPositionChanged = 3;   // slider moving, up-down stepped

// Creates the dialog, gives the focus to the first control that takes it,
// sends MsgInitDialog (its result is not used), shows the dialog over the
// active window and runs a nested loop until endDialog; then destroys it (the
// window below becomes active again) and returns the result given to
// endDialog. owner is the window the dialog belongs to; a card dims the active
// window's picture, or the owner's when no window is active.
intptr_t runDialog(const DialogTemplate& dialogTemplate, Window owner, DialogProcedure procedure,
                   uintptr_t param = 0);
// Ends the dialog with result once the current message is handled. False when
// dialog is not a running dialog.
bool endDialog(Window dialog, intptr_t result);
bool isDialog(Window dialog);

// The dialog fills the screen between the bars, the close button is its Done
// button, and a scroll bar shows when the controls do not fit. Call it on
// MsgInitDialog.
bool setDialogFullScreen(Window dialog);

// Controls, addressed by dialog and control id. Setters return false when
// there is no such control or it is of another kind; none of them notify.
bool setItemText(Window dialog, uint32_t id, std::u16string_view text);
// At most maxUnits UTF-16 units of the control's text.
std::u16string itemText(Window dialog, uint32_t id, size_t maxUnits = std::u16string::npos);
// The text as a signed decimal number (leading and trailing blanks allowed);
// none when it is empty, not a number or outside 32 bits.
std::optional<int32_t> itemNumber(Window dialog, uint32_t id);
bool setItemNumber(Window dialog, uint32_t id, int32_t value);
// Fields: the most UTF-16 units typing may give (text set by the program is
// cut to it).
bool setItemTextLimit(Window dialog, uint32_t id, size_t maxUnits);

// Check boxes.
bool setItemChecked(Window dialog, uint32_t id, bool checked);
bool itemChecked(Window dialog, uint32_t id);

// Drop-down lists. addListItem returns the new item's index, -1 on failure.
int addListItem(Window dialog, uint32_t id, std::u16string_view text);
bool clearList(Window dialog, uint32_t id);
int listItemCount(Window dialog, uint32_t id);
// -1 selects nothing.
bool selectListItem(Window dialog, uint32_t id, int index);
int listSelection(Window dialog, uint32_t id);

// Sliders and up-down arrows: the range (either end may be given first), the
// step of the arrows (sliders move by one), and the position, kept in range.
bool setItemRange(Window dialog, uint32_t id, int32_t minimum, int32_t maximum);
bool setItemStep(Window dialog, uint32_t id, int32_t step);
bool setItemPosition(Window dialog, uint32_t id, int32_t position);
int32_t itemPosition(Window dialog, uint32_t id);

// The font a control's text is drawn with; the dialog's font until replaced.
bool setItemFont(Window dialog, uint32_t id, const Font& font);
Font itemFont(Window dialog, uint32_t id);

bool setItemFocus(Window dialog, uint32_t id);
// The focused control's id, kNoControlId for none.
uint32_t focusedItem(Window dialog);

// Where the control is on the screen now (scrolling included), in screen
// pixels; empty when there is no such control.
Rect itemScreenRect(Window dialog, uint32_t id);

}  // namespace qv::platform
