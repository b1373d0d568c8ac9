#pragma once
// Window classes, window records, the stacking order and activation, and the
// delivery of messages to procedures. Internal to the platform; the public
// face is window_system.h. User-interface thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_system.h"

namespace qv::platform {

struct WindowRecord {
  Window handle = kNoWindow;
  size_t classIndex = 0;
  std::u16string caption;
  Rect rect;  // screen pixels
  bool visible = false;
  bool minimized = false;
  bool destroying = false;
  bool needsPaint = false;
  bool needsErase = false;
  Surface client;
  std::optional<SoftKeyBarSpec> softKeys;
  bool doneButton = false;  // the navigation bar's close button reads "ok" (dialogs)
  // The window's state slot (windowState): the create parameter, or the state
  // the window owns, which ownedState keeps until the record goes.
  void* state = nullptr;
  std::shared_ptr<void> ownedState;
  bool shown() const { return visible && !minimized && !destroying; }
};

class WindowManager {
 public:
  // What the rest of the user interface hears about.
  struct Hooks {
    std::function<void()> screenChanged;    // recompose the screen
    std::function<void(Window)> destroyed;  // its timers go
    std::function<void()> nothingShown;     // minimize the desktop window
    std::function<void()> broughtToFront;   // raise the desktop window
  };

  WindowManager(Rect defaultRect, Hooks hooks)
      : defaultRect_(defaultRect), hooks_(std::move(hooks)) {}

  bool registerClass(const WindowClass& windowClass);
  // The slot holds param, or ownedState when it is set (then param is unused).
  Window create(std::u16string_view className, std::u16string_view caption, uintptr_t param,
                bool visible, std::shared_ptr<void> ownedState = nullptr);
  bool destroy(Window window);
  // Destroys every window, newest first (the user interface is closing).
  void destroyAll();

  WindowRecord* find(Window window);
  Window findByClassAndCaption(std::u16string_view className, std::u16string_view caption) const;
  Window newestOfClass(std::u16string_view className) const;
  bool isOfClass(Window window, std::u16string_view className) const;
  bool setClassState(std::u16string_view className, std::shared_ptr<void> state);
  void* classState(std::u16string_view className) const;
  Window active() const { return active_; }
  Window main() const;
  Rect defaultRect() const { return defaultRect_; }

  bool move(Window window, const Rect& rect);
  bool setCaption(Window window, std::u16string_view caption);
  bool show(Window window, ShowCommand command);
  bool bringToFront(Window window);
  // Restores the topmost minimized window when none is shown (the desktop
  // window came back). Returns it; kNoWindow when nothing was restored.
  Window restoreTop();

  intptr_t send(Window window, uint32_t message, uintptr_t first, intptr_t second);
  intptr_t defaultProcedure(Window window, uint32_t message, uintptr_t first, intptr_t second);

  void invalidate(Window window, bool erase);
  // Sends the erase and paint the active window waits for, if any.
  void paintActive();
  Surface* beginPaint(Window window);
  void endPaint(Window window);
  void screenChanged() { hooks_.screenChanged(); }

 private:
  Window topmostShown(Window except) const;
  // Makes window (kNoWindow for none) the active one, telling both sides.
  void activate(Window window);
  void raise(Window window);
  // Takes the record out of the table; it and the state it owns go when the
  // result does, after the table no longer lists the window.
  std::unique_ptr<WindowRecord> remove(Window window);

  Rect defaultRect_;
  Hooks hooks_;
  struct ClassRecord {
    WindowClass windowClass;
    std::shared_ptr<void> state;  // setClassState's
  };
  std::vector<std::unique_ptr<ClassRecord>> classes_;
  std::map<Window, std::unique_ptr<WindowRecord>> windows_;
  std::vector<Window> stack_;  // bottom first
  Window active_ = kNoWindow;
  Window nextHandle_ = 1;
};

}  // namespace qv::platform
