/*
 * Holds the one open session and runs its message loop. open builds the screen and a queue whose
 * wake-up goes to the Waker when headless and to the screen otherwise. It also builds the window
 * manager with hooks back into the session and the panel power, then publishes the session and the
 * queue. Each pump gathers SDL input into the queue, dispatches the queued items, fires due timers
 * and key repeats, does minute and idle housekeeping, paints the active window, and presents the
 * composed screen when it is dirty. run and runNested alternate pump with waitForWork, and depth_
 * counts the running loops so that a quit is forgotten only when the outermost one ends.
 */
#include "platform/screen/ui_session.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/chrome/chrome_bars.h"
#include "platform/display/display_loss.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"

namespace qv::platform {

namespace {

// Set at the end of a successful open and cleared by that session's destructor. open refuses while
// it is set, so at most one session exists.
UiSession* g_session = nullptr;  // user-interface thread only

// The screen saver stays off this long after an idle-timer reset.
constexpr uint64_t kIdleInhibitMs = 60000;
// Input events taken from SDL in one pass, so a flood cannot starve the queue.
constexpr int kMaxEventsPerPass = 256;

// Example: at 12:00:45 local time this gives 15000 ms, which lands the next tick on the minute
// boundary.
uint64_t msUntilNextMinute() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<uint64_t>(60 - local.tm_sec) * 1000;
}

}  // namespace

// woken_ is latched under the lock, so a wake that arrives before wait starts is not lost.
void Waker::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  cv_.notify_all();
}

// The predicate guards against spurious wake-ups. Clearing woken_ after either outcome means that
// several wakes before one wait release it only once.
void Waker::wait(int64_t timeoutMs) {
  std::unique_lock lock(mutex_);
  if (timeoutMs < 0)
    cv_.wait(lock, [this] { return woken_; });
  else
    cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return woken_; });
  woken_ = false;
}

UiSession* UiSession::current() {
  return g_session;
}

// Returns null when a session already exists or the screen cannot open. g_session is untouched in
// both cases.
std::unique_ptr<UiSession> UiSession::open(const UiOptions& options) {
  if (g_session) return nullptr;
  std::unique_ptr<UiSession> s(new UiSession);
  // Without a supplied clock, the session's own steady clock is used, which lives exactly as long
  // as the session.
  s->clock_ = options.clock ? options.clock : &s->steadyClock_;
  s->title_ = options.title;
  std::string error;
  s->screen_ = Screen::open(options, error);
  if (!s->screen_) return nullptr;
  s->screen_->watchForLoss(options.title + ": the connection to the display was lost.\n",
                           kDisplayLostExitCode);
  Screen* screen = s->screen_.get();
  Waker* waker = &s->waker_;
  const bool headless = screen->headless();
  // The wake-up holds raw screen and waker pointers. The destructor closes the queue first, so
  // posts from other threads stop reaching them before these members go.
  s->queue_ = std::make_shared<UiQueue>([screen, waker, headless] {
    if (headless)
      waker->wake();
    else
      screen->wake();
  });
  const Size device = screen->deviceSize();
  const int bar = barHeightForWidth(device.width);
  UiSession* raw = s.get();
  WindowManager::Hooks hooks{
      [raw] { raw->screenDirty_ = true; },
      [raw](Window w) {
        raw->timers_.killAll(w);
        if (raw->captureWindow_ == w) raw->captureWindow_ = kNoWindow;
      },
      [raw] { raw->screen_->minimize(); },
      [raw] { raw->screen_->raise(); },
  };
  s->windows_ =
      std::make_unique<WindowManager>(Rect{0, bar, device.width, device.height}, std::move(hooks));
  s->composed_ = Surface(device.width, device.height);
  // The desktop's own backlight is not the player's to switch off.
  const std::string backlight = !options.backlightRoot.empty() ? options.backlightRoot
                                : screen->fullScreen()         ? "/sys/class/backlight"
                                                               : "";
  s->panel_ = std::make_unique<PanelPower>(backlight, screen->framebuffer() ? "/dev/fb0" : "");
  s->nextClockTick_ = s->clock_->nowMs() + msUntilNextMinute();
  // Published only after everything the hooks and the input routines use exists.
  g_session = s.get();
  publishQueue(s->queue_);
  // SDL's own handlers only queue a quit event, which a loop waiting on
  // anything else sees at its next timer.
  s->closeSignals_ = CloseSignals::watch([raw] {
    InputEvent close;
    close.kind = InputEvent::Kind::CloseProgram;
    raw->postInput(close);
  });
  return s;
}

// Order matters here. The signal watcher goes first because it posts into queue_. tearingDown_ is
// set before destroyAll so that modal loops started during destruction return at once. The queue
// is unpublished and closed before the screen that its wake-up calls is destroyed.
UiSession::~UiSession() {
  closeSignals_.reset();  // its posts need queue_
  tearingDown_ = true;
  if (windows_) windows_->destroyAll();
  // Posts from other threads stop here; the wake-up they call needs the screen.
  publishQueue(nullptr);
  if (queue_) queue_->close();
  if (idleInhibitedUntil_ && screen_) screen_->inhibitScreenSaver(false);
  if (g_session == this) g_session = nullptr;
}

void UiSession::postInput(const InputEvent& input) {
  QueuedItem item;
  item.kind = QueuedItem::Kind::Input;
  item.input = input;
  queue_->post(item);
}

void UiSession::wakeLoop() {
  if (screen_->headless())
    waker_.wake();
  else
    screen_->wake();
}

// Calls takeEvent without waiting, at most kMaxEventsPerPass times, then posts the collected
// events in order.
void UiSession::gatherInput() {
  std::vector<InputEvent> input;
  for (int i = 0; i < kMaxEventsPerPass && screen_->takeEvent(0, input); ++i) {
  }
  for (const auto& in : input) postInput(in);
}

// Returns false on quit, true as soon as done holds, and otherwise whether the loop goes on. Items
// left in pending_ after an early return are handled first by the next pump, before anything
// newer.
bool UiSession::pump(const std::function<bool()>* done) {
  if (displayLost()) endForLostDisplay();
  gatherInput();
  // Nothing more may be asked of SDL's video once the display is gone.
  if (displayLost()) endForLostDisplay();
  std::deque<QueuedItem> fresh = queue_->takeAll();
  pending_.insert(pending_.end(), fresh.begin(), fresh.end());
  while (!pending_.empty()) {
    const QueuedItem item = pending_.front();
    pending_.pop_front();
    dispatch(item);
    if (quitSeen_) return false;
    if (done && (*done)()) return true;
  }
  if (!fireTimers(done)) return false;
  fireKeyRepeat();
  if (quitSeen_) return false;
  housekeeping();
  // A dark display is not drawn: windows keep what they must paint for the
  // wake-up, and a desktop window shows black once.
  if (displayOn_) windows_->paintActive();
  if (displayLost()) endForLostDisplay();
  // Presents when dirty while the display is on. While it is off, it presents the black frame only
  // once, and only if the backlight did not switch off; later changes are skipped until the
  // display comes back.
  if (screenDirty_ && (displayOn_ || (!lightOff_ && !darkPresented_))) {
    screen_->present(composedScreen(), presentWhole_ || !displayOn_);
    presentWhole_ = false;
    darkPresented_ = !displayOn_;
  }
  return !quitSeen_;
}

bool UiSession::pumpOutsideLoop() {
  const bool going = pump(nullptr);
  // With no loop running there is nothing for the quit to end, so it is cleared instead of
  // stopping the next run at once.
  if (!going && depth_ == 0) quitSeen_ = false;
  return going;
}

void UiSession::dispatch(const QueuedItem& item) {
  switch (item.kind) {
    case QueuedItem::Kind::Message:
      windows_->send(item.window, item.message, item.first, item.second);
      break;
    case QueuedItem::Kind::Quit:
      quitSeen_ = true;
      // The exit code travels in the first parameter, narrowed to 32 bits.
      quitCode_ = static_cast<int32_t>(item.first);
      break;
    case QueuedItem::Kind::Input:
      route(item.input);
      break;
  }
}

// Each due timer reaches its window as MsgTimer carrying the timer id. Returns false on quit and
// true otherwise, including when done became true.
bool UiSession::fireTimers(const std::function<bool()>* done) {
  while (auto due = timers_.takeDue(clock_->nowMs())) {
    windows_->send(due->window, MsgTimer, due->id, 0);
    if (quitSeen_) return false;
    if (done && (*done)()) return true;
  }
  return true;
}

void UiSession::endForLostDisplay() {
  std::fprintf(stderr, "%s: the connection to the display was lost; closing.\n", title_.c_str());
  // The main window saves what it keeps and stops its threads on its close
  // request, as at any exit; the other windows go with their own procedures.
  if (const Window main = windows_->main(); main != kNoWindow) windows_->send(main, MsgClose, 0, 0);
  tearingDown_ = true;
  windows_->destroyAll();
  // _Exit does not flush stdio, so every output stream is flushed first.
  std::fflush(nullptr);
  // Closing the screen would talk to the display that is gone.
  std::_Exit(kDisplayLostExitCode);
}

void UiSession::housekeeping() {
  const uint64_t now = clock_->nowMs();
  // Past the minute boundary the bar's clock must be redrawn, so the screen is marked dirty and
  // the next tick is scheduled.
  if (now >= nextClockTick_) {
    nextClockTick_ = now + msUntilNextMinute();
    screenDirty_ = true;
  }
  // A value of 0 means not inhibited. Reaching the deadline lets the screen saver run again.
  if (idleInhibitedUntil_ && now >= idleInhibitedUntil_) {
    idleInhibitedUntil_ = 0;
    screen_->inhibitScreenSaver(false);
  }
}

// Returns at once when work is waiting or the display is lost. The deadline is the earliest of the
// minute tick, the next timer or repeat, and the idle deadline. Example: now 1000, tick 60000 and
// timer 1300 give a 300 ms wait. The timeout is 0 once the deadline is overdue and is capped at
// INT_MAX.
void UiSession::waitForWork() {
  if (!pending_.empty() || !queue_->empty() || displayLost()) return;
  const uint64_t now = clock_->nowMs();
  uint64_t deadline = nextClockTick_;
  if (auto due = nextDue()) deadline = std::min(deadline, *due);
  if (idleInhibitedUntil_) deadline = std::min(deadline, idleInhibitedUntil_);
  const int timeout =
      deadline <= now ? 0 : static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX));
  if (screen_->headless()) {
    waker_.wait(timeout);
    return;
  }
  std::vector<InputEvent> input;
  // Events that arrive during SDL's wait are posted, so the next pump handles them.
  if (screen_->takeEvent(timeout, input))
    for (const auto& in : input) postInput(in);
}

// Returns the code from the Quit item that ended the loop. Only the outermost run clears
// quitSeen_, so an inner run leaves it set and the outer loops stop as well.
int32_t UiSession::run() {
  ++depth_;
  while (pump(nullptr)) waitForWork();
  --depth_;
  const int32_t code = quitCode_;
  if (depth_ == 0) quitSeen_ = false;
  return code;
}

// Refuses during teardown. done is checked before each pump, inside it after every item and timer,
// and after it, so the loop stops as soon as the condition holds. Returns false when a quit ended
// it.
bool UiSession::runNested(const std::function<bool()>& done) {
  if (tearingDown_) return false;
  ++depth_;
  while (!done() && pump(&done) && !done()) waitForWork();
  --depth_;
  return !quitSeen_;
}

// Composes only when dirty, so repeated calls between changes reuse composed_.
const Surface& UiSession::composedScreen() {
  if (screenDirty_) {
    compose();
    screenDirty_ = false;
  }
  return composed_;
}

// The earliest of the next timer and the next key repeat; empty when neither is pending.
std::optional<uint64_t> UiSession::nextDue() const {
  const std::optional<uint64_t> timer = timers_.nextDue();
  const std::optional<uint64_t> repeat = repeat_.nextDue();
  if (timer && repeat) return std::min(*timer, *repeat);
  return timer ? timer : repeat;
}

// Either way, held keys are released and the screen is redrawn. Turning on restores the panel and
// asks for a whole-window present. Turning off records whether the backlight went off and allows
// one black present.
void UiSession::setDisplayPower(bool on) {
  if (displayOn_ == on) return;
  displayOn_ = on;
  screenDirty_ = true;
  repeat_.releaseAll();
  if (on) {
    panel_->restore();
    lightOff_ = false;
    presentWhole_ = true;
  } else {
    lightOff_ = panel_->switchOff();
    darkPresented_ = false;
  }
}

void UiSession::resetIdleTimer() {
  // The inhibit is switched on only at the first reset. Later resets just move the deadline to 60
  // s past now.
  if (!idleInhibitedUntil_) screen_->inhibitScreenSaver(true);
  idleInhibitedUntil_ = clock_->nowMs() + kIdleInhibitMs;
}

}  // namespace qv::platform
