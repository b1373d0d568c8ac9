#pragma once
// The state of an open user interface and its message loop. Internal to the
// platform: window_system.cpp, soft_key_bar.cpp, device_services.cpp and
// user_interface.cpp reach it through UiSession::current(). Everything but
// the queue and the waker is touched only by the user-interface thread.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/chrome/menu_popup.h"
#include "platform/display/screen.h"
#include "platform/screen/held_key_repeat.h"
#include "platform/screen/panel_power.h"
#include "platform/screen/timer_table.h"
#include "platform/screen/ui_queue.h"
#include "platform/screen/window_manager.h"
#include "platform/system/clock.h"
#include "platform/system/close_signals.h"

namespace qv::platform {

// Wakes a loop that waits without SDL (headless drivers cannot wait for events).
class Waker {
 public:
  void wake();
  // Returns after wake() or timeoutMs (negative: no limit).
  void wait(int64_t timeoutMs);

 private:
  std::mutex mutex_;  // guards woken_; any thread and the UI thread
  std::condition_variable cv_;
  bool woken_ = false;
};

// Makes queue the one postMessage and windowSink use (null: none). window_system.cpp.
void publishQueue(std::shared_ptr<UiQueue> queue);

class UiSession {
 public:
  static UiSession* current();
  static std::unique_ptr<UiSession> open(const UiOptions& options);
  ~UiSession();

  Clock& clock() { return *clock_; }
  WindowManager& windows() { return *windows_; }
  TimerTable& timers() { return timers_; }
  const std::shared_ptr<UiQueue>& queue() const { return queue_; }
  Screen& screen() { return *screen_; }

  bool pump(const std::function<bool()>* done);
  // pump outside any loop; a quit it reports is then forgotten.
  bool pumpOutsideLoop();
  int32_t run();
  bool runNested(const std::function<bool()>& done);
  void postInput(const InputEvent& input);
  // Wakes the loop after input was pushed into SDL's queue from outside.
  void wakeLoop();

  // The screen as shown (black while the display is off), composed now if stale.
  const Surface& composedScreen();
  void screenChanged() { screenDirty_ = true; }

  // The open soft-key menu (menu_routing.cpp); null when none is open.
  const MenuPopup* openMenu() const { return menu_.get(); }
  // The items of owner's button at position when it has a menu.
  std::vector<MenuItem>* menuItems(Window owner, int position);

  bool displayOn() const { return displayOn_; }
  void setDisplayPower(bool on);
  // While the display is off, keys and buttons other than the ones that wake
  // it are dropped.
  void lockKeysWhileDark(bool locked) { keysLockedWhileDark_ = locked; }
  // When the next timer tick or key repeat is due (clock ms).
  std::optional<uint64_t> nextDue() const;
  void resetIdleTimer();

 private:
  UiSession() = default;
  void gatherInput();
  void dispatch(const QueuedItem& item);
  bool fireTimers(const std::function<bool()>* done);
  void housekeeping();
  // The display went away: the close request for the main window, every
  // window destroyed, a message, and the end of the process.
  [[noreturn]] void endForLostDisplay();
  void waitForWork();
  // input_routing.cpp
  void route(const InputEvent& input);
  // A key or tap while no window is shown restores the minimized one.
  bool restoreOnInput(const InputEvent& input);
  void stylusDown(Point point);
  void stylusMove(Point point);
  void stylusUp(Point point);
  void key(uint32_t code);
  // A held key's press and release, and its repeats as they fall due.
  void keyHeld(const InputEvent& input);
  void fireKeyRepeat();
  bool lockedWhileDark(const InputEvent& input) const;
  void softKey(int position);
  // menu_routing.cpp
  bool routeToMenu(const InputEvent& input);
  void closeMenu();
  // Closes the menu when its window is no longer active or its button lost the menu.
  void dropStaleMenu();
  // composition.cpp
  void compose();
  Rect navigationBarRect() const;
  Rect softKeyBarRect() const;

  std::string title_;
  SteadyClock steadyClock_;
  Clock* clock_ = nullptr;
  std::unique_ptr<Screen> screen_;
  Waker waker_;
  std::shared_ptr<UiQueue> queue_;
  // Posts the close request to queue_ from its own thread; ended first.
  std::unique_ptr<CloseSignals> closeSignals_;
  std::unique_ptr<WindowManager> windows_;
  TimerTable timers_;
  std::deque<QueuedItem> pending_;  // taken from the queue, not yet handled
  int depth_ = 0;                   // loops running, nested ones included
  bool quitSeen_ = false;
  // The windows are going with the session (its end, or a lost display): a
  // modal loop started by a window's destruction (a message box) returns at
  // once instead of holding the exit up.
  bool tearingDown_ = false;
  int32_t quitCode_ = 0;

  Surface composed_;
  bool screenDirty_ = true;
  // The window lost what it showed (uncovered, resized, restored).
  bool presentWhole_ = false;
  bool displayOn_ = true;
  bool keysLockedWhileDark_ = false;
  std::unique_ptr<PanelPower> panel_;  // the device's backlight and framebuffer
  bool lightOff_ = false;              // a backlight is off: nothing is presented
  bool darkPresented_ = false;         // the black screen has been presented
  HeldKeyRepeat repeat_;
  uint64_t nextClockTick_ = 0;       // clock ms when the navigation bar's clock changes
  uint64_t idleInhibitedUntil_ = 0;  // clock ms; 0 when the screen saver may run

  // What the held stylus went down on.
  enum class Capture { None, Swallowed, Window, SoftKey, CloseButton };
  Capture capture_ = Capture::None;
  Window captureWindow_ = kNoWindow;
  int captureSoftKey_ = -1;
  int pressedSoftKey_ = -1;  // shown held
  bool closePressed_ = false;

  std::unique_ptr<MenuPopup> menu_;  // the open soft-key menu
};

}  // namespace qv::platform
