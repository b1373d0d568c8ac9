/*
 * Keeps registered window classes and live windows, with a stack for z-order and one active
 * window, and calls a window's class procedure synchronously through send. Creation sends
 * MsgCreate and undoes the window on -1. Destruction marks the record, moves activation on, sends
 * MsgDestroy, calls the destroyed hook and drops the record. Showing, activation and painting keep
 * flags on the record and report changes through the screenChanged hook. defaultProcedure supplies
 * the standard handling of close, erase, paint, the close button and bring-to-front.
 */
#include "platform/screen/window_manager.h"

#include <algorithm>

#include "platform/screen/window_messages.h"

namespace qv::platform {

bool WindowManager::registerClass(const WindowClass& windowClass) {
  // Rejects a class without a procedure or a name, or with a name already registered. Classes are
  // never removed, so indices into classes_ stay valid.
  if (!windowClass.procedure || windowClass.name.empty()) return false;
  for (const auto& c : classes_)
    if (c->windowClass.name == windowClass.name) return false;
  // Each ClassRecord lives on the heap, so a procedure reference taken in send survives a
  // registration that grows the vector.
  classes_.push_back(std::make_unique<ClassRecord>(ClassRecord{windowClass, nullptr}));
  return true;
}

Window WindowManager::create(std::u16string_view className, std::u16string_view caption,
                             uintptr_t param, bool visible, std::shared_ptr<void> ownedState) {
  auto cls = std::find_if(classes_.begin(), classes_.end(),
                          [&](const auto& c) { return c->windowClass.name == className; });
  if (cls == classes_.end()) return kNoWindow;
  auto record = std::make_unique<WindowRecord>();
  // Handles only increase, and windows_ is ordered by handle, which main() and newestOfClass rely
  // on.
  const Window handle = nextHandle_++;
  record->handle = handle;
  record->classIndex = static_cast<size_t>(cls - classes_.begin());
  record->caption = caption;
  record->rect = defaultRect_;
  record->client = Surface(defaultRect_.width(), defaultRect_.height());
  // Owned state replaces param, so MsgCreate and the record carry the same pointer.
  if (ownedState) param = reinterpret_cast<uintptr_t>(ownedState.get());
  record->state = reinterpret_cast<void*>(param);
  record->ownedState = std::move(ownedState);
  windows_.emplace(handle, std::move(record));
  stack_.push_back(handle);

  // A -1 from MsgCreate aborts creation: the window still gets MsgDestroy and the destroyed hook,
  // then is removed without being shown.
  if (send(handle, MsgCreate, param, 0) == -1) {
    if (WindowRecord* r = find(handle)) r->destroying = true;
    send(handle, MsgDestroy, 0, 0);
    hooks_.destroyed(handle);
    remove(handle);
    return kNoWindow;
  }
  WindowRecord* r = find(handle);
  if (!r || r->destroying) return kNoWindow;  // destroyed itself while being created
  if (visible) show(handle, ShowCommand::Show);
  return handle;
}

bool WindowManager::destroy(Window window) {
  WindowRecord* r = find(window);
  // destroying is set first, so a second destroy from inside MsgDestroy returns false. Activation
  // passes to the topmost other shown window before MsgDestroy is sent.
  if (!r || r->destroying) return false;
  r->destroying = true;
  if (active_ == window) activate(topmostShown(window));
  send(window, MsgDestroy, 0, 0);
  hooks_.destroyed(window);
  remove(window);
  hooks_.screenChanged();
  return true;
}

std::unique_ptr<WindowRecord> WindowManager::remove(Window window) {
  std::unique_ptr<WindowRecord> record;
  if (auto it = windows_.find(window); it != windows_.end()) {
    record = std::move(it->second);
    windows_.erase(it);
  }
  std::erase(stack_, window);
  return record;
}

// Destroys from the top of the stack down. A window that destroy refuses, because it is already
// being destroyed, is dropped from the stack so that the loop ends.
void WindowManager::destroyAll() {
  while (!stack_.empty()) {
    const Window w = stack_.back();
    if (!destroy(w)) std::erase(stack_, w);
  }
}

WindowRecord* WindowManager::find(Window window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

Window WindowManager::findByClassAndCaption(std::u16string_view className,
                                            std::u16string_view caption) const {
  for (const auto& [handle, r] : windows_) {
    if (r->destroying) continue;
    // An empty className matches any class.
    if (!className.empty() && classes_[r->classIndex]->windowClass.name != className) continue;
    if (r->caption == caption) return handle;
  }
  return kNoWindow;
}

// Walks from the highest handle, so the most recently created live window of the class wins.
Window WindowManager::newestOfClass(std::u16string_view className) const {
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
    if (!it->second->destroying && classes_[it->second->classIndex]->windowClass.name == className)
      return it->first;
  return kNoWindow;
}

bool WindowManager::isOfClass(Window window, std::u16string_view className) const {
  auto it = windows_.find(window);
  // Unlike the finders, this still counts a window that is being destroyed.
  return it != windows_.end() && classes_[it->second->classIndex]->windowClass.name == className;
}

bool WindowManager::setClassState(std::u16string_view className, std::shared_ptr<void> state) {
  for (const auto& c : classes_) {
    if (c->windowClass.name != className) continue;
    // The old state goes after the class no longer holds it.
    std::swap(c->state, state);
    return true;
  }
  return false;
}

void* WindowManager::classState(std::u16string_view className) const {
  for (const auto& c : classes_)
    if (c->windowClass.name == className) return c->state.get();
  return nullptr;
}

// The live window with the lowest handle, that is, the earliest created one still alive.
Window WindowManager::main() const {
  for (const auto& [handle, r] : windows_)
    if (!r->destroying) return handle;
  return kNoWindow;
}

bool WindowManager::move(Window window, const Rect& rect) {
  WindowRecord* r = find(window);
  // Negative sizes are refused. The client surface is resized to match, and the whole window is
  // repainted with erase.
  if (!r || rect.width() < 0 || rect.height() < 0) return false;
  r->rect = rect;
  r->client.resize(rect.width(), rect.height());
  invalidate(window, true);
  hooks_.screenChanged();
  return true;
}

bool WindowManager::setCaption(Window window, std::u16string_view caption) {
  WindowRecord* r = find(window);
  if (!r) return false;
  r->caption = caption;
  // Only a change to the active window's caption marks the screen dirty.
  if (window == active_) hooks_.screenChanged();
  return true;
}

bool WindowManager::show(Window window, ShowCommand command) {
  WindowRecord* r = find(window);
  if (!r || r->destroying) return false;
  switch (command) {
    case ShowCommand::Show:
    case ShowCommand::Restore:
      r->visible = true;
      r->minimized = false;
      raise(window);
      activate(window);
      invalidate(window, true);
      break;
    case ShowCommand::Hide:
    case ShowCommand::Minimize:
      // Hide clears visible and Minimize sets minimized; either way, activation passes to the
      // topmost other shown window. Only a minimize that leaves nothing shown calls nothingShown.
      if (command == ShowCommand::Hide)
        r->visible = false;
      else
        r->minimized = true;
      if (active_ == window) activate(topmostShown(window));
      if (command == ShowCommand::Minimize && topmostShown(kNoWindow) == kNoWindow)
        hooks_.nothingShown();
      break;
  }
  hooks_.screenChanged();
  return true;
}

bool WindowManager::bringToFront(Window window) {
  if (!show(window, ShowCommand::Restore)) return false;
  hooks_.broughtToFront();
  return true;
}

// Does nothing while any window is shown. Otherwise it restores the topmost window that is visible
// but minimized and returns it, or returns kNoWindow.
Window WindowManager::restoreTop() {
  if (topmostShown(kNoWindow) != kNoWindow) return kNoWindow;
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    WindowRecord* r = find(*it);
    if (r && r->visible && r->minimized && !r->destroying) {
      const Window window = *it;
      show(window, ShowCommand::Restore);
      return window;
    }
  }
  return kNoWindow;
}

intptr_t WindowManager::send(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  WindowRecord* r = find(window);
  // A send to an unknown window returns 0 without calling anything.
  if (!r) return 0;
  // Classes are never removed, so the procedure outlives the call even when
  // the window destroys itself inside it.
  const WindowProcedure& procedure = classes_[r->classIndex]->windowClass.procedure;
  // A state the window owns outlives a call that destroys the window.
  const std::shared_ptr<void> keep = r->ownedState;
  return procedure(window, message, first, second);
}

intptr_t WindowManager::defaultProcedure(Window window, uint32_t message, uintptr_t, intptr_t) {
  switch (message) {
    case MsgClose:
      destroy(window);
      return 0;
    case MsgEraseBackground:
      if (WindowRecord* r = find(window)) {
        // Fills the client with the class background and returns 1; returns 0 when the window is
        // gone.
        r->client.fill(classes_[r->classIndex]->windowClass.background);
        return 1;
      }
      return 0;
    case MsgPaint:
      // Beginning and ending painting clears needsPaint and marks the screen dirty for the active
      // window.
      beginPaint(window);
      endPaint(window);
      return 0;
    case MsgCloseButton: {
      // From any other window, the close button brings the main window to the front. On the main
      // window itself, or when there is none, it minimizes.
      const Window m = main();
      if (m != kNoWindow && m != window)
        bringToFront(m);
      else
        show(window, ShowCommand::Minimize);
      return 0;
    }
    case MsgBringToFront:
      bringToFront(window);
      return 0;
    default:
      return 0;
  }
}

void WindowManager::invalidate(Window window, bool erase) {
  WindowRecord* r = find(window);
  if (!r) return;
  r->needsPaint = true;
  // Erase requests accumulate until the next paint: an invalidate without erase keeps an earlier
  // erase.
  r->needsErase = r->needsErase || erase;
}

// Only the active window paints. Others keep needsPaint until activated, and activation
// invalidates with erase.
void WindowManager::paintActive() {
  const Window window = active_;
  WindowRecord* r = find(window);
  if (!r || !r->needsPaint) return;
  if (r->needsErase) {
    r->needsErase = false;
    send(window, MsgEraseBackground, 0, 0);
  }
  send(window, MsgPaint, 0, 0);
  // A procedure that did not begin painting is not asked again until the next invalidate.
  if ((r = find(window))) r->needsPaint = false;
  hooks_.screenChanged();
}

Surface* WindowManager::beginPaint(Window window) {
  WindowRecord* r = find(window);
  if (!r) return nullptr;
  r->needsPaint = false;
  return &r->client;
}

void WindowManager::endPaint(Window window) {
  if (window == active_) hooks_.screenChanged();
}

// Walks the stack from the top, skipping except, and returns the first window whose shown() holds,
// or kNoWindow when none does.
Window WindowManager::topmostShown(Window except) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    if (*it == except) continue;
    auto r = windows_.find(*it);
    if (r != windows_.end() && r->second->shown()) return *it;
  }
  return kNoWindow;
}

void WindowManager::activate(Window window) {
  if (window == active_) return;
  const Window old = active_;
  active_ = window;
  // The old window hears first, with second naming the new active window. The new one then gets
  // first set to 1 and second naming the old window.
  if (old != kNoWindow) send(old, MsgActivate, 0, static_cast<intptr_t>(window));
  // The deactivated window may have activated another one in the meantime.
  if (window != kNoWindow && active_ == window) {
    send(window, MsgActivate, 1, static_cast<intptr_t>(old));
    invalidate(window, true);
  }
  hooks_.screenChanged();
}

// Moves the window to the top of the stack, adding it if it is absent.
void WindowManager::raise(Window window) {
  std::erase(stack_, window);
  stack_.push_back(window);
}

}  // namespace qv::platform
