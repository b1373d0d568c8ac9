// The public window-system calls, each forwarded to the open session.

#include "platform/screen/window_system.h"

#include <mutex>

#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"

namespace qv::platform {

namespace {

// Null when no UiSession is open; every forwarding call below then returns its failure value
// (false, kNoWindow, null, 0 or a default Rect) without touching any window.
WindowManager* manager() {
  UiSession* s = UiSession::current();
  return s ? &s->windows() : nullptr;
}

// The queue other threads post into. Set and cleared by the user-interface
// thread when a session opens and closes, read by posting threads.
std::mutex g_queueMutex;  // guards g_queue
// Shared ownership lets a posting thread keep using a queue it copied, even if the user-interface
// thread clears or replaces g_queue in the meantime.
std::shared_ptr<UiQueue> g_queue;

// The lock covers only the copy, so the post that follows runs without g_queueMutex held.
std::shared_ptr<UiQueue> currentQueue() {
  std::lock_guard lock(g_queueMutex);
  return g_queue;
}

// Binds the queue that was published when windowSink ran, not whatever is published at post time;
// a sink made while no queue was published drops every post.
class WindowSink : public MessageSink {
 public:
  WindowSink(std::shared_ptr<UiQueue> queue, Window window)
      : queue_(std::move(queue)), window_(window) {}
  void post(uint32_t message, uintptr_t first, intptr_t second) override {
    if (queue_) queue_->post({QueuedItem::Kind::Message, window_, message, first, second, {}});
  }

 private:
  const std::shared_ptr<UiQueue> queue_;
  const Window window_;
};

}  // namespace

void publishQueue(std::shared_ptr<UiQueue> queue) {
  std::lock_guard lock(g_queueMutex);
  g_queue = std::move(queue);
}

bool registerClass(const WindowClass& windowClass) {
  WindowManager* m = manager();
  return m && m->registerClass(windowClass);
}

Window createWindow(std::u16string_view className, std::u16string_view caption,
                    uintptr_t createParam, bool visible) {
  WindowManager* m = manager();
  return m ? m->create(className, caption, createParam, visible) : kNoWindow;
}

// A null state is refused even with a session open; otherwise param is passed as 0, which create
// leaves unused once ownedState is set.
Window createOwningWindow(std::u16string_view className, std::u16string_view caption,
                          std::shared_ptr<void> state, bool visible) {
  WindowManager* m = manager();
  if (!state) return kNoWindow;
  return m ? m->create(className, caption, 0, visible, std::move(state)) : kNoWindow;
}

// Reads the slot of any record still in the table, including one being destroyed, which is how the
// slot stays readable through MsgDestroy.
void* windowStateSlot(Window window) {
  WindowManager* m = manager();
  const WindowRecord* r = m ? m->find(window) : nullptr;
  return r ? r->state : nullptr;
}

// Only the raw pointer changes; the record's ownedState is left as it was, so an owned state is
// kept alive until the record goes.
bool setWindowState(Window window, void* state) {
  WindowManager* m = manager();
  WindowRecord* r = m ? m->find(window) : nullptr;
  if (!r) return false;
  r->state = state;
  return true;
}

bool isWindowOfClass(Window window, std::u16string_view className) {
  WindowManager* m = manager();
  return m && m->isOfClass(window, className);
}

Window findWindowOfClass(std::u16string_view className) {
  WindowManager* m = manager();
  return m ? m->newestOfClass(className) : kNoWindow;
}

bool setClassState(std::u16string_view className, std::shared_ptr<void> state) {
  WindowManager* m = manager();
  return m && m->setClassState(className, std::move(state));
}

void* classStateSlot(std::u16string_view className) {
  WindowManager* m = manager();
  return m ? m->classState(className) : nullptr;
}

bool destroyWindow(Window window) {
  WindowManager* m = manager();
  return m && m->destroy(window);
}

// Unlike the find-based getters, a window already marked destroying counts as gone here.
bool isWindow(Window window) {
  WindowManager* m = manager();
  const WindowRecord* r = m ? m->find(window) : nullptr;
  return r && !r->destroying;
}

Rect defaultWindowRect() {
  WindowManager* m = manager();
  return m ? m->defaultRect() : Rect{};
}

bool moveWindow(Window window, const Rect& rect) {
  WindowManager* m = manager();
  return m && m->move(window, rect);
}

Rect windowRect(Window window) {
  WindowManager* m = manager();
  const WindowRecord* r = m ? m->find(window) : nullptr;
  return r ? r->rect : Rect{};
}

// Uses the whole window rect; an unknown window gives the size of a default-constructed Rect.
Size clientSize(Window window) {
  const Rect r = windowRect(window);
  return {r.width(), r.height()};
}

bool setCaption(Window window, std::u16string_view text) {
  WindowManager* m = manager();
  return m && m->setCaption(window, text);
}

std::u16string caption(Window window) {
  WindowManager* m = manager();
  const WindowRecord* r = m ? m->find(window) : nullptr;
  return r ? r->caption : std::u16string();
}

bool showWindow(Window window, ShowCommand command) {
  WindowManager* m = manager();
  return m && m->show(window, command);
}

bool bringToFront(Window window) {
  WindowManager* m = manager();
  return m && m->bringToFront(window);
}

Window activeWindow() {
  WindowManager* m = manager();
  return m ? m->active() : kNoWindow;
}

Window mainWindow() {
  WindowManager* m = manager();
  return m ? m->main() : kNoWindow;
}

// Needs no session. Example: for window 5, first 0 and second 3 with to 3 gives true; first 1, or
// to equal to 5, gives false.
bool lostActivationTo(Window window, Window to, uintptr_t first, intptr_t second) {
  return first == 0 && static_cast<Window>(second) == to && to != window;
}

Window findWindow(std::u16string_view className, std::u16string_view text) {
  WindowManager* m = manager();
  return m ? m->findByClassAndCaption(className, text) : kNoWindow;
}

intptr_t sendMessage(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  WindowManager* m = manager();
  return m ? m->send(window, message, first, second) : 0;
}

// Reads only the published queue, never the manager, which is why any thread may call it; the
// window is not checked here.
bool postMessage(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  const std::shared_ptr<UiQueue> queue = currentQueue();
  return queue && queue->post({QueuedItem::Kind::Message, window, message, first, second, {}});
}

intptr_t defaultProcedure(Window window, uint32_t message, uintptr_t first, intptr_t second) {
  WindowManager* m = manager();
  return m ? m->defaultProcedure(window, message, first, second) : 0;
}

// The code goes through uint32_t first, so -1 is carried as 0xFFFFFFFF in first rather than
// sign-extended across a wider uintptr_t.
void postQuit(int32_t code) {
  if (const std::shared_ptr<UiQueue> queue = currentQueue())
    queue->post({QueuedItem::Kind::Quit,
                 kNoWindow,
                 MsgQuit,
                 static_cast<uintptr_t>(static_cast<uint32_t>(code)),
                 0,
                 {}});
}

// Without a session this returns 0, the same as a quit code of 0.
int32_t runMessageLoop() {
  UiSession* s = UiSession::current();
  return s ? s->run() : 0;
}

bool runNestedLoop(const std::function<bool()>& done) {
  UiSession* s = UiSession::current();
  return s && s->runNested(done);
}

bool pumpMessages() {
  UiSession* s = UiSession::current();
  return s && s->pumpOutsideLoop();
}

std::unique_ptr<MessageSink> windowSink(Window window) {
  return std::make_unique<WindowSink>(currentQueue(), window);
}

// A window being destroyed gets no timer; the session clock's current time is passed along as the
// starting time.
bool setTimer(Window window, uint32_t id, uint32_t periodMs) {
  UiSession* s = UiSession::current();
  if (!s || !isWindow(window)) return false;
  s->timers().set(window, id, periodMs, s->clock().nowMs());
  return true;
}

// No isWindow check here, so a timer can still be killed for a window already marked destroying.
bool killTimer(Window window, uint32_t id) {
  UiSession* s = UiSession::current();
  return s && s->timers().kill(window, id);
}

void invalidate(Window window, bool erase) {
  if (WindowManager* m = manager()) m->invalidate(window, erase);
}

// Does nothing unless the window is the active one, in line with invalidate's rule that only the
// active window is painted.
void updateWindow(Window window) {
  WindowManager* m = manager();
  if (m && m->active() == window) m->paintActive();
}

// The surface is a member of the record, so the pointer lasts only until the record is removed.
Surface* clientSurface(Window window) {
  WindowManager* m = manager();
  WindowRecord* r = m ? m->find(window) : nullptr;
  return r ? &r->client : nullptr;
}

Surface* beginPaint(Window window) {
  WindowManager* m = manager();
  return m ? m->beginPaint(window) : nullptr;
}

void endPaint(Window window) {
  if (WindowManager* m = manager()) m->endPaint(window);
}

}  // namespace qv::platform
