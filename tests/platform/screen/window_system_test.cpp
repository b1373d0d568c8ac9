/*
 * Checks the headless window system: creation and refusal, activation notices, destruction,
 * per-window and per-class state, posting from another thread, timers, nested loops and painting.
 * Every window uses WndTestClass. Its procedure records each message in seen_, then lets the
 * test's onMessage_ hook supply a result, and otherwise falls back to defaultProcedure. A test
 * sets the hook, acts, and then inspects seen_, usually through seenOf.
 */
#include "platform/screen/window_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/system/thread.h"
#include "support/headless_ui.h"

using namespace qv::platform;

namespace {

// One delivered message. The defaulted == compares all four fields.
struct Seen {
  Window window;
  uint32_t message;
  uintptr_t first;
  intptr_t second;
  bool operator==(const Seen&) const = default;
};

// A headless session with one recording window class.
class WindowSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    ASSERT_TRUE(
        registerClass({u"WndTestClass", [this](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                         // The class procedure forwards to the fixture, so each test can change
                         // the behaviour through onMessage_ alone without registering another
                         // class.
                         return procedure(w, m, f, s);
                       }}));
  }

  // Hooks set by a test refer to its locals; the windows closed afterwards must not call them.
  void TearDown() override { onMessage_ = nullptr; }

  // The message is recorded before the hook runs, so messages the hook answers itself still appear
  // in seen_.
  intptr_t procedure(Window w, uint32_t m, uintptr_t f, intptr_t s) {
    seen_.push_back({w, m, f, s});
    if (onMessage_) {
      if (auto result = onMessage_(w, m, f, s)) return *result;
    }
    return defaultProcedure(w, m, f, s);
  }

  // Keeps the delivery order of the matching messages.
  std::vector<Seen> seenOf(uint32_t message) const {
    std::vector<Seen> out;
    for (const auto& s : seen_)
      if (s.message == message) out.push_back(s);
    return out;
  }

  std::vector<Seen> seen_;
  // Returns a value to answer the message, or nullopt to let defaultProcedure handle it.
  std::function<std::optional<intptr_t>(Window, uint32_t, uintptr_t, intptr_t)> onMessage_;
  // Last, so the windows it destroys on closing still find the members above.
  qv::test::HeadlessUi ui_;
};

TEST_F(WindowSystemTest, ActivationNoticesNameTheWindowOnTheOtherSide) {
  const Window a = createWindow(u"WndTestClass", u"A");
  ASSERT_NE(a, kNoWindow);
  seen_.clear();
  // The create parameter 42 arrives as the first value of MsgCreate.
  const Window b = createWindow(u"WndTestClass", u"B", 42);
  ASSERT_NE(b, kNoWindow);
  EXPECT_EQ(activeWindow(), b);
  EXPECT_EQ(seenOf(MsgCreate), (std::vector<Seen>{{b, MsgCreate, 42, 0}}));
  // The first value of MsgActivate is 1 when gaining activation and 0 when losing it. The second
  // names the window on the other side. A loses before B gains.
  EXPECT_EQ(seenOf(MsgActivate),
            (std::vector<Seen>{{a, MsgActivate, 0, static_cast<intptr_t>(b)},
                               {b, MsgActivate, 1, static_cast<intptr_t>(a)}}));

  seen_.clear();
  EXPECT_TRUE(destroyWindow(b));
  EXPECT_EQ(activeWindow(), a);
  // Destroying the active window first deactivates it in favour of a, before MsgDestroy arrives.
  EXPECT_EQ(seen_.front(), (Seen{b, MsgActivate, 0, static_cast<intptr_t>(a)}));
  EXPECT_EQ(seenOf(MsgDestroy), (std::vector<Seen>{{b, MsgDestroy, 0, 0}}));
  EXPECT_EQ(seenOf(MsgActivate).back(), (Seen{a, MsgActivate, 1, static_cast<intptr_t>(b)}));
  EXPECT_FALSE(isWindow(b));
  // Sending to a destroyed window reaches no procedure and returns 0.
  EXPECT_EQ(sendMessage(b, MsgUser), 0);
}

TEST_F(WindowSystemTest, WindowThatDestroysItselfOnDeactivationGoesQuietly) {
  const Window main = createWindow(u"WndTestClass", u"Quorvane");
  const Window list = createWindow(u"WndTestClass", u"Media browser");
  // Like the list window: deactivated in favour of the main window, it destroys itself.
  onMessage_ = [&](Window w, uint32_t m, uintptr_t f, intptr_t s) -> std::optional<intptr_t> {
    // Destroys the list from inside its own deactivation notice, while activation is still moving
    // to main.
    if (w == list && m == MsgActivate && f == 0 && static_cast<Window>(s) == main)
      destroyWindow(list);
    return std::nullopt;
  };
  seen_.clear();
  EXPECT_TRUE(bringToFront(main));
  EXPECT_FALSE(isWindow(list));
  EXPECT_EQ(activeWindow(), main);
  // The self-destroying window gets exactly one MsgDestroy, even though destruction starts inside
  // the activation switch.
  EXPECT_EQ(seenOf(MsgDestroy).size(), 1u);
  // The close button does the same from the list window.
  const Window editor = createWindow(u"WndTestClass", u"Playlist editor");
  onMessage_ = [&](Window w, uint32_t m, uintptr_t f, intptr_t s) -> std::optional<intptr_t> {
    if (w == editor && m == MsgActivate && f == 0 && static_cast<Window>(s) == main)
      destroyWindow(editor);
    return std::nullopt;
  };
  // Escape on the active editor returns activation to main. The editor's deactivation notice then
  // destroys it, just as the list was destroyed above.
  injectKey(DeviceKey::Escape);
  pumpMessages();
  EXPECT_FALSE(isWindow(editor));
  EXPECT_EQ(activeWindow(), main);
}

TEST_F(WindowSystemTest, CreationCanBeRefusedAndWindowsAreFoundByClassAndCaption) {
  onMessage_ = [](Window, uint32_t m, uintptr_t f, intptr_t) -> std::optional<intptr_t> {
    // A procedure refuses creation by answering MsgCreate with -1. Here only create parameter 1 is
    // refused.
    if (m == MsgCreate && f == 1) return -1;
    return std::nullopt;
  };
  EXPECT_EQ(createWindow(u"WndTestClass", u"Refused", 1), kNoWindow);
  // A refused window still receives MsgDestroy, and createWindow returns kNoWindow.
  EXPECT_EQ(seenOf(MsgDestroy).size(), 1u);
  EXPECT_EQ(createWindow(u"WndNoSuchClass", u"x"), kNoWindow);
  // A class name can be registered only once. The second registration fails.
  EXPECT_FALSE(registerClass(
      {u"WndTestClass", [](Window, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; }}));

  const Window w = createWindow(u"WndTestClass", u"Quorvane");
  EXPECT_EQ(findWindow(u"WndTestClass", u"Quorvane"), w);
  EXPECT_EQ(findWindow(u"WndOtherClass", u"Quorvane"), kNoWindow);
  // Captions are compared case-sensitively.
  EXPECT_EQ(findWindow(u"WndTestClass", u"quorvane"), kNoWindow);
  EXPECT_TRUE(setCaption(w, u"Renamed"));
  EXPECT_EQ(findWindow(u"WndTestClass", u"Renamed"), w);
  EXPECT_EQ(mainWindow(), w);
  EXPECT_EQ(windowRect(w), defaultWindowRect());
  EXPECT_EQ(defaultWindowRect(), (Rect{0, 26, 240, 320}));
}

// A window's state as its procedure finds it: what each message saw, and
// whether the object is still alive.
struct SlotState {
  // Counts live instances through a shared counter, so the test can see exactly when a window
  // frees state it owns.
  explicit SlotState(int* alive) : alive(alive) { ++*alive; }
  ~SlotState() { --*alive; }
  int* alive;
  std::vector<uint32_t> messages;
  bool saw(uint32_t message) const {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }
};

TEST_F(WindowSystemTest, EachWindowFindsItsStateFromCreationThroughDestructionAndThenNothing) {
  int alive = 0;
  SlotState borrowed(&alive);
  std::vector<std::pair<uint32_t, SlotState*>> found;
  onMessage_ = [&](Window w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
    // Looks up the state on every message, so found shows which object each message could reach.
    SlotState* state = windowState<SlotState>(w);
    found.emplace_back(m, state);
    if (state) state->messages.push_back(m);
    return std::nullopt;
  };

  // Filled from the create parameter before MsgCreate; the creator keeps the object.
  const Window a = createWindow(u"WndTestClass", u"A", reinterpret_cast<uintptr_t>(&borrowed));
  ASSERT_NE(a, kNoWindow);
  // The very first message, MsgCreate, already finds the borrowed object.
  EXPECT_EQ(found.front(), (std::pair<uint32_t, SlotState*>{MsgCreate, &borrowed}));
  // A window the state is handed to keeps it until it is gone.
  auto owned = std::make_unique<SlotState>(&alive);
  SlotState* const ownedState = owned.get();
  // Passing a unique_ptr hands ownership to the window. The window frees the state when it is
  // destroyed.
  const Window b = createWindow(u"WndTestClass", u"B", std::move(owned));
  ASSERT_NE(b, kNoWindow);
  // Two live objects: the borrowed one and the one now owned by b.
  EXPECT_EQ(alive, 2);
  EXPECT_EQ(windowState<SlotState>(a), &borrowed);
  EXPECT_EQ(windowState<SlotState>(b), ownedState);
  // b is returned while both windows exist. After b is destroyed, the same lookup returns a.
  EXPECT_EQ(findWindowOfClass(u"WndTestClass"), b);
  EXPECT_TRUE(isWindowOfClass(a, u"WndTestClass"));
  EXPECT_FALSE(isWindowOfClass(a, u"WndOtherClass"));

  // Each window's messages reach its own state, MsgDestroy included.
  sendMessage(a, MsgUser + 1);
  // A posted message is delivered only by the pumpMessages that follows.
  postMessage(b, MsgUser + 2);
  pumpMessages();
  EXPECT_TRUE(borrowed.saw(MsgUser + 1));
  EXPECT_TRUE(ownedState->saw(MsgUser + 2));
  EXPECT_FALSE(borrowed.saw(MsgUser + 2));
  found.clear();
  EXPECT_TRUE(destroyWindow(b));
  // MsgDestroy reaches b's own state exactly once before that state is freed.
  EXPECT_EQ(std::count(found.begin(), found.end(),
                       std::pair<uint32_t, SlotState*>{MsgDestroy, ownedState}),
            1);
  EXPECT_EQ(alive, 1);  // freed with the window
  EXPECT_EQ(windowState<SlotState>(b), nullptr);
  EXPECT_EQ(findWindowOfClass(u"WndTestClass"), a);

  // A message posted to a window that has gone finds nothing, and a later
  // window does not inherit the old one's state.
  postMessage(a, MsgUser + 3);
  EXPECT_TRUE(destroyWindow(a));
  const Window c = createWindow(u"WndTestClass", u"C");
  found.clear();
  pumpMessages();
  sendMessage(a, MsgUser + 4);
  EXPECT_EQ(windowState<SlotState>(a), nullptr);
  EXPECT_EQ(windowState<SlotState>(c), nullptr);
  // Every message in this stretch, including c's creation messages, found no state.
  for (const auto& [message, state] : found) EXPECT_EQ(state, nullptr) << message;
  EXPECT_FALSE(borrowed.saw(MsgUser + 3));
  EXPECT_FALSE(borrowed.saw(MsgUser + 4));
  // Destroying a never frees the borrowed object. Its lifetime belongs to the creator.
  EXPECT_EQ(alive, 1);  // the creator's object is the creator's

  // A window that empties its slot early (it saves on MsgDestroy) is found
  // empty by what its save lets through; what it owns lives until it is gone.
  // A window that destroys itself keeps its state until that message returns.
  int aliveAfterDestroying = -1;
  onMessage_ = [&](Window w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
    if (m != MsgUser + 5) return std::nullopt;
    // Destroys its own window in the middle of handling a message, then samples the counter.
    destroyWindow(w);
    aliveAfterDestroying = alive;
    return 0;
  };
  const Window e = createWindow(u"WndTestClass", u"E", std::make_unique<SlotState>(&alive));
  sendMessage(e, MsgUser + 5);
  // Two objects are alive at this point, the borrowed one and e's. e's state survives its own
  // destroyWindow until this message returns.
  EXPECT_EQ(aliveAfterDestroying, 2);
  EXPECT_FALSE(isWindow(e));
  EXPECT_EQ(alive, 1);

  auto saving = std::make_unique<SlotState>(&alive);
  const Window d = createWindow(u"WndTestClass", u"D", std::move(saving));
  // Emptying the slot does not free the object. It stays alive until the window is destroyed.
  EXPECT_TRUE(setWindowState(d, nullptr));
  EXPECT_EQ(windowState<SlotState>(d), nullptr);
  EXPECT_EQ(alive, 2);
  destroyWindow(d);
  EXPECT_EQ(alive, 1);
  // Setting state on a destroyed window fails.
  EXPECT_FALSE(setWindowState(d, &borrowed));
}

TEST_F(WindowSystemTest, AClassKeepsOneStateUntilItIsReplaced) {
  int alive = 0;
  EXPECT_FALSE(setClassState(u"WndNoSuchClass", std::make_shared<SlotState>(&alive)));
  // The refused object was dropped, because the unknown class never took it.
  EXPECT_EQ(alive, 0);
  auto first = std::make_shared<SlotState>(&alive);
  SlotState* const firstState = first.get();
  EXPECT_TRUE(setClassState(u"WndTestClass", std::move(first)));
  EXPECT_EQ(classState<SlotState>(u"WndTestClass"), firstState);
  EXPECT_EQ(classState<SlotState>(u"WndNoSuchClass"), nullptr);
  // Replacing the class state releases the previous object.
  EXPECT_TRUE(setClassState(u"WndTestClass", std::make_shared<SlotState>(&alive)));
  EXPECT_EQ(alive, 1);  // the first one went
  EXPECT_NE(classState<SlotState>(u"WndTestClass"), firstState);
  // Setting nullptr releases the current object and clears the slot.
  EXPECT_TRUE(setClassState(u"WndTestClass", nullptr));
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(classState<SlotState>(u"WndTestClass"), nullptr);
}

// Another thread posts kCount messages. Odd values go through a MessageSink and even values
// through postMessage. All must arrive on the UI thread in posting order.
TEST_F(WindowSystemTest, MessagesPostedFromAnotherThreadArriveInOrderOnThisThread) {
  const Window w = createWindow(u"WndTestClass", u"Quorvane");
  const auto uiThread = std::this_thread::get_id();
  constexpr uint32_t kCount = 2000;
  std::vector<uintptr_t> received;
  bool wrongThread = false;
  onMessage_ = [&](Window, uint32_t m, uintptr_t f, intptr_t) -> std::optional<intptr_t> {
    if (m == 11025) {
      received.push_back(f);
      wrongThread = wrongThread || std::this_thread::get_id() != uiThread;
      // The last message ends runMessageLoop with exit code 7.
      if (received.size() == kCount) postQuit(7);
      return 1;
    }
    return std::nullopt;
  };
  // The sink is taken on the UI thread before the poster thread starts, and both threads use it.
  std::unique_ptr<MessageSink> sink = windowSink(w);
  auto poster = Thread::start([&] {
    for (uint32_t i = 0; i < kCount; ++i) {
      if (i % 2)
        sink->post(11025, i, 0);
      else
        postMessage(w, 11025, i, 0);
    }
  });
  ASSERT_TRUE(poster);
  EXPECT_EQ(runMessageLoop(), 7);
  // Joined only after the loop ends, because the posting thread runs while the loop delivers.
  poster->join();
  ASSERT_EQ(received.size(), kCount);
  for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(received[i], i);
  EXPECT_FALSE(wrongThread);
}

TEST_F(WindowSystemTest, PostsToGoneWindowsOrAfterTheSessionAreDropped) {
  const Window w = createWindow(u"WndTestClass", u"Gone");
  std::unique_ptr<MessageSink> sink = windowSink(w);
  // Queued for w, then dropped because w is destroyed before the pump.
  sink->post(MsgUser + 1, 0, 0);
  destroyWindow(w);
  seen_.clear();
  pumpMessages();
  EXPECT_TRUE(seenOf(MsgUser + 1).empty());
  // The sink outlives the session safely.
  ui_.close();
  sink->post(MsgUser + 1, 0, 0);
  EXPECT_FALSE(postMessage(w, MsgUser + 1));
}

TEST_F(WindowSystemTest, TimersFireWithTheirPeriodsInOrderOnTheClock) {
  const Window w = createWindow(u"WndTestClass", u"Quorvane");
  const Window other = createWindow(u"WndTestClass", u"Other");
  const uint64_t start = ui_.clock().nowMs();
  std::vector<std::pair<uint64_t, uint32_t>> ticks;
  onMessage_ = [&](Window win, uint32_t m, uintptr_t f, intptr_t) -> std::optional<intptr_t> {
    if (m == MsgTimer) {
      ticks.emplace_back(ui_.clock().nowMs() - start,
                         static_cast<uint32_t>(f) + (win == other ? 100 : 0));
      // Timer 6 kills itself on its first tick. With the restart below, it fires once at 1500.
      if (f == 6) killTimer(win, 6);  // one-shot
    }
    return std::nullopt;
  };
  ASSERT_TRUE(setTimer(w, 1, 1000));
  ASSERT_TRUE(setTimer(w, 6, 2000));
  ASSERT_TRUE(setTimer(other, 1, 1500));
  advanceTime(ui_.clock(), 500);
  // Restarted at 500 with a 1000 ms period, so it is due at 1500 rather than 2000.
  ASSERT_TRUE(setTimer(w, 6, 1000));  // restart: due at 1500 now
  // Time reaches 3100 in total. w's timer 1 fires at 1000, 2000 and 3000. other's fires at 1500
  // and 3000.
  advanceTime(ui_.clock(), 2600);
  const std::vector<std::pair<uint64_t, uint32_t>> expected = {{1000, 1}, {1500, 101}, {1500, 6},
                                                               {2000, 1}, {3000, 1},   {3000, 101}};
  EXPECT_EQ(ticks, expected);
  destroyWindow(other);
  // A destroyed window's timers are gone, and new ones cannot be set on it.
  EXPECT_FALSE(killTimer(other, 1));
  EXPECT_FALSE(setTimer(other, 1, 10));
}

TEST_F(WindowSystemTest, NestedLoopEndsOnItsConditionAndKeepsQuitForTheOuterLoop) {
  const Window w = createWindow(u"WndTestClass", u"Quorvane");
  bool done = false;
  onMessage_ = [&](Window, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
    if (m == MsgUser + 1) done = true;
    return std::nullopt;
  };
  postMessage(w, MsgUser + 1);
  postMessage(w, MsgUser + 2);
  // The loop stops as soon as its condition turns true, after MsgUser + 1, and leaves MsgUser + 2
  // queued.
  EXPECT_TRUE(runNestedLoop([&] { return done; }));
  EXPECT_TRUE(seenOf(MsgUser + 2).empty());  // left for the outer loop
  postQuit(3);
  // The nested loop first delivers the queued MsgUser + 2, then meets the quit and returns false.
  // The quit stays pending for the outer loop.
  EXPECT_FALSE(runNestedLoop([] { return false; }));
  EXPECT_EQ(seenOf(MsgUser + 2).size(), 1u);
  // The outer loop receives the quit code 3 that the nested loop left pending.
  EXPECT_EQ(runMessageLoop(), 3);
}

TEST_F(WindowSystemTest, OnlyTheActiveWindowIsPaintedAfterItsBackgroundErase) {
  const Window a = createWindow(u"WndTestClass", u"A");
  const Window b = createWindow(u"WndTestClass", u"B");
  onMessage_ = [&](Window w, uint32_t m, uintptr_t, intptr_t) -> std::optional<intptr_t> {
    if (m == MsgPaint) {
      PaintScope paint(w);
      paint.surface()->fill(w == a ? Colour{255, 0, 0} : Colour{0, 0, 255});
      return 0;
    }
    return std::nullopt;
  };
  seen_.clear();
  invalidate(a);
  invalidate(b);
  pumpMessages();
  std::vector<uint32_t> order;
  // Messages to a are offset by 1000, so any message reaching the inactive window would show up in
  // the list.
  for (const auto& s : seen_) order.push_back(s.message + 1000 * (s.window == a));
  // Only the active window b is erased and painted. a receives nothing although it was invalidated
  // too.
  EXPECT_EQ(order, (std::vector<uint32_t>{MsgEraseBackground, MsgPaint}));
  EXPECT_EQ(composedScreen().pixel(10, 100), (Colour{0, 0, 255}));

  seen_.clear();
  // Minimizing b makes a active, and the next pump paints it red.
  showWindow(b, ShowCommand::Minimize);
  EXPECT_EQ(activeWindow(), a);
  pumpMessages();
  EXPECT_EQ(composedScreen().pixel(10, 100), (Colour{255, 0, 0}));
  // a has been painted once already, so this second invalidation should bring a paint without
  // another erase.
  invalidate(a);
  pumpMessages();
  EXPECT_EQ(seenOf(MsgEraseBackground).size(), 1u);  // the second paint does not erase
  EXPECT_EQ(seenOf(MsgPaint).size(), 2u);
}

}  // namespace
