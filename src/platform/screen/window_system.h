#pragma once
// Windows with procedures that receive numbered messages (window_messages.h),
// one message loop, timers and painting. Everything here runs on the
// user-interface thread (the thread that opened the UserInterface), except
// postMessage and windowSink, which any thread may use.
//
// The screen shows one window at a time: the topmost shown window, which is
// the active one, between the navigation bar at the top and the soft-key bar
// at the bottom. Handles are never reused, so a message for a window that has
// gone finds nothing and is dropped.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/colour.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "platform/system/message_sink.h"

namespace qv::platform {

using Window = uint32_t;
inline constexpr Window kNoWindow = 0;

// (window, message, first parameter, second parameter) -> result.
using WindowProcedure = std::function<intptr_t(Window, uint32_t, uintptr_t, intptr_t)>;

struct WindowClass {
  std::u16string name;
  WindowProcedure procedure;
  Colour background = kWhite;  // filled by default background erase
  int32_t icon = 0;            // the program's icon resource; kept, not drawn
};

// False when the name is taken, the procedure is empty or no UserInterface is open.
bool registerClass(const WindowClass& windowClass);

// Creates a top-level window of a registered class with defaultWindowRect().
// Its state slot holds createParam as a pointer (see windowState below).
// MsgCreate runs inside this call (first = createParam); when it returns -1
// the window is destroyed again and kNoWindow returned. A visible window goes
// on top and is activated.
Window createWindow(std::u16string_view className, std::u16string_view caption,
                    uintptr_t createParam = 0, bool visible = true);
// Creates a window that owns its state (see windowState below): the slot
// holds state from MsgCreate (first = the same pointer) on, and the window
// frees it once MsgDestroy has returned (at once when creation fails).
template <typename T>
Window createWindow(std::u16string_view className, std::u16string_view caption,
                    std::unique_ptr<T> state, bool visible = true);
// Sends the deactivation (when active) and MsgDestroy, stops its timers and
// removes it; the next shown window is activated. False when there is no such
// window or it is already being destroyed.
bool destroyWindow(Window window);
bool isWindow(Window window);

// The area between the navigation bar and the bottom of the screen; a window
// with a soft-key bar shrinks itself by softKeyBarHeight() to end above it.
Rect defaultWindowRect();
// Screen pixels. Resizing keeps the top-left part of the client picture and
// repaints the window.
bool moveWindow(Window window, const Rect& rect);
Rect windowRect(Window window);
Size clientSize(Window window);

bool setCaption(Window window, std::u16string_view caption);
std::u16string caption(Window window);

enum class ShowCommand { Show, Hide, Minimize, Restore };
bool showWindow(Window window, ShowCommand command);
// Restores, raises to the top and activates the window (and the desktop
// window that shows the screen).
bool bringToFront(Window window);
Window activeWindow();
// The oldest window that still exists; the navigation bar's close button
// brings it back.
Window mainWindow();
// For MsgActivate's parameters (first 0: deactivated; second: the window on
// the other side): window lost the activation to `to`, as when the user goes
// back to the player and the windows opened over it close.
bool lostActivationTo(Window window, Window to, uintptr_t first, intptr_t second);
Window findWindow(std::u16string_view className, std::u16string_view caption);

// Each window has one state slot: the object its class's procedure works
// on, which the procedure finds with windowState<T>(window) at every message.
// createWindow fills it before MsgCreate, either with createParam, an object
// that belongs to whoever created the window and outlives it (its owner
// destroys the window before letting the object go), or with a state the
// window owns, which is freed once the window is gone and no call of its
// procedure is still running. The slot is read through MsgDestroy; once the
// window is gone nothing finds it, so a late message, or one posted to it,
// finds null. Classes keep no other record of their windows. Only the
// class's own procedure (or code that checked isWindowOfClass) may read the
// slot as its type.
void* windowStateSlot(Window window);
template <typename T>
T* windowState(Window window) {
  return static_cast<T*>(windowStateSlot(window));
}
// Whether the window (being destroyed or not) is of the class: what a caller
// that may be handed any window checks before it reads the slot as its own.
bool isWindowOfClass(Window window, std::u16string_view className);
// Replaces what the slot holds (null: nothing). A state the window owns stays
// alive until the window is gone. False when there is no such window.
bool setWindowState(Window window, void* state);
// The newest window of the class that is not being destroyed, or kNoWindow:
// how a class with one window at a time finds it.
Window findWindowOfClass(std::u16string_view className);
// A class's own state, shared by its windows (the setup it was registered
// with): kept by the class for the rest of the user interface, or until
// replaced (null: none). False when the class is not registered.
bool setClassState(std::u16string_view className, std::shared_ptr<void> state);
void* classStateSlot(std::u16string_view className);
template <typename T>
T* classState(std::u16string_view className) {
  return static_cast<T*>(classStateSlot(className));
}

// Runs the procedure now, on this thread. 0 when there is no such window.
intptr_t sendMessage(Window window, uint32_t message, uintptr_t first = 0, intptr_t second = 0);
// Any thread. Queued in order and delivered by the loop; false when no
// UserInterface is open (the message is dropped).
bool postMessage(Window window, uint32_t message, uintptr_t first = 0, intptr_t second = 0);
// What a procedure returns for messages it leaves alone.
intptr_t defaultProcedure(Window window, uint32_t message, uintptr_t first, intptr_t second);
// Queues the quit message: the loop ends with code once what was queued before it is handled.
void postQuit(int32_t code);

// Runs until the quit message and returns its code. Sleeps until input, a
// posted message or the next timer; nothing runs while nothing happens.
int32_t runMessageLoop();
// A nested loop for modal windows: runs until done() is true (checked after
// every message) or the quit message arrives, which is then kept for the
// outer loop. False when it ended because of the quit message.
bool runNestedLoop(const std::function<bool()>& done);
// Handles everything that is ready now (queued messages and input, due
// timers, painting) without waiting. False once the quit message was seen.
bool pumpMessages();

// A sink that posts to window; what it posts after the window or the
// UserInterface is gone is dropped. Any thread may post through it.
std::unique_ptr<MessageSink> windowSink(Window window);

// Starts timer id of the window (MsgTimer, first = id) every periodMs; a
// running one is restarted with the new period. Periods below 10 ms count as 10.
bool setTimer(Window window, uint32_t id, uint32_t periodMs);
bool killTimer(Window window, uint32_t id);

// Asks for MsgPaint (after MsgEraseBackground when erase is set). Only the
// active window is painted; the others are painted when they become active.
void invalidate(Window window, bool erase = false);
// Paints the window now if it waits for a paint and is active.
void updateWindow(Window window);
// The window's client picture (client-size, persistent between paints): what
// the screen shows of the window. Null when there is no such window.
Surface* clientSurface(Window window);

// Between beginPaint and endPaint, or for the life of a PaintScope, the
// window's client picture is drawn; endPaint puts it on the screen.
Surface* beginPaint(Window window);
void endPaint(Window window);

class PaintScope {
 public:
  explicit PaintScope(Window window) : window_(window), surface_(beginPaint(window)) {}
  ~PaintScope() { endPaint(window_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  // Null when the window does not exist.
  Surface* surface() const { return surface_; }

 private:
  Window window_;
  Surface* surface_;
};

Window createOwningWindow(std::u16string_view className, std::u16string_view caption,
                          std::shared_ptr<void> state, bool visible);

template <typename T>
Window createWindow(std::u16string_view className, std::u16string_view caption,
                    std::unique_ptr<T> state, bool visible) {
  return createOwningWindow(className, caption, std::shared_ptr<void>(std::move(state)), visible);
}

}  // namespace qv::platform
