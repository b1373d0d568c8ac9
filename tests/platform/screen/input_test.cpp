/*
 * Checks how injected mouse, key, text and stylus input reaches the main window of a headless
 * session, including the soft-key bar, a dark display and a minimized main window. SetUp registers
 * a recording class, creates the main window with a two-button soft-key bar, and shrinks it to end
 * above the bar. It then pumps and clears the record, so each test sees only the messages its own
 * input causes. Each test injects input, calls pumpMessages to deliver it, and compares got_ with
 * the messages it expects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "support/headless_ui.h"

using namespace qv::platform;

namespace {

// One recorded message. The defaulted == compares all four fields, so an expected list must match
// the window, the message and both parameters.
struct Got {
  Window window;
  uint32_t message;
  uintptr_t first;
  intptr_t second;
  bool operator==(const Got&) const = default;
};

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    ASSERT_TRUE(
        registerClass({u"WndMainClass", [this](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                         // Only key, command, character and stylus messages are kept, so
                         // activation and paint traffic stays out of the expected lists. The
                         // stylus range covers Down through Up, and that includes Move.
                         if (m == MsgKeyDown || m == MsgCommand || m == MsgChar ||
                             (m >= MsgStylusDown && m <= MsgStylusUp))
                           got_.push_back({w, m, f, s});
                         return defaultProcedure(w, m, f, s);
                       }}));
    main_ = createWindow(u"WndMainClass", u"Quorvane");
    ASSERT_TRUE(createSoftKeyBar(main_, {{SoftKey{1202, u"Exit"}, SoftKey{1203, u"Options"}}}));
    // Shrunk to end above the soft-key bar, as the main window does.
    Rect r = windowRect(main_);
    // With the window shortened, a stylus point inside the bottom softKeyBarHeight rows lands on
    // the bar and not on the main window.
    r.bottom -= softKeyBarHeight();
    moveWindow(main_, r);
    pumpMessages();
    got_.clear();
  }

  // The expected form of a stylus message: first is 0 and second is the client point packed by
  // packPoint.
  Got stylus(uint32_t message, int x, int y) { return {main_, message, 0, packPoint(x, y)}; }

  std::vector<Got> got_;
  Window main_ = kNoWindow;
  qv::test::HeadlessUi ui_;  // last: closes before the members above go
};

TEST_F(InputTest, ZoomedMousePositionsBecomeScreenPixelsThenClientPixels) {
  // At zoom 2, mouse coordinates are halved to screen pixels. The window's top at screen y 26 is
  // then subtracted to give client y.
  ASSERT_EQ(ui_.ui().zoom(), 2);
  injectMouse(StylusPhase::Down, 101, 241);  // screen (50, 120), client y 120 - 26
  injectMouse(StylusPhase::Move, 479, 599);  // screen (239, 299)
  // The point is clamped to screen (239, 0), which is client y -26. The window keeps receiving a
  // held drag even above its client area.
  injectMouse(StylusPhase::Move, 900, -40);  // outside the window: clamped to the screen
  injectMouse(StylusPhase::Up, 0, 53);       // screen (0, 26)
  injectMouse(StylusPhase::Move, 10, 100);   // not held: nothing
  pumpMessages();
  EXPECT_EQ(got_, (std::vector<Got>{stylus(MsgStylusDown, 50, 94), stylus(MsgStylusMove, 239, 273),
                                    stylus(MsgStylusMove, 239, -26), stylus(MsgStylusUp, 0, 0)}));
}

TEST_F(InputTest, KeysAndSoftKeysReachTheActiveWindow) {
  for (DeviceKey k :
       {DeviceKey::Left, DeviceKey::Up, DeviceKey::Right, DeviceKey::Down, DeviceKey::Return,
        DeviceKey::KeypadEnter, DeviceKey::F1, DeviceKey::F2, DeviceKey::A})
    injectKey(k);
  injectText("é");
  pumpMessages();
  // The four direction keys arrive as 37 to 40. Return and keypad Enter both become 134. F1 and F2
  // become the commands of the left and right soft keys. The text "é" arrives as one MsgChar
  // carrying its code point 0xE9.
  EXPECT_EQ(got_, (std::vector<Got>{{main_, MsgKeyDown, 37, 0},
                                    {main_, MsgKeyDown, 38, 0},
                                    {main_, MsgKeyDown, 39, 0},
                                    {main_, MsgKeyDown, 40, 0},
                                    {main_, MsgKeyDown, 134, 0},
                                    {main_, MsgKeyDown, 134, 0},
                                    {main_, MsgCommand, 1202, 0},
                                    {main_, MsgCommand, 1203, 0},
                                    {main_, MsgKeyDown, 'A', 0},
                                    {main_, MsgChar, 0xE9, 0}}));
}

TEST_F(InputTest, ClickOnTheSoftKeyBarIsACommandOnlyWhenReleasedOnTheSameButton) {
  // The bar fills the bottom of the 320-row screen, so this y is the middle of the bar.
  const int barY = 320 - softKeyBarHeight() / 2;
  const Surface before = composedScreen();
  // x 200 lies on the right soft key, whose command is 1203.
  injectStylus(StylusPhase::Down, {200, barY});
  pumpMessages();
  EXPECT_NE(composedScreen().pixel(230, barY), before.pixel(230, barY));  // shown pressed
  // The release is still on the same button, so this press yields the single 1203 command.
  injectStylus(StylusPhase::Up, {210, barY});
  injectStylus(StylusPhase::Down, {20, barY});
  injectStylus(StylusPhase::Move, {200, barY});
  injectStylus(StylusPhase::Up, {200, barY});  // slid onto the other button: nothing
  pumpMessages();
  EXPECT_EQ(got_, (std::vector<Got>{{main_, MsgCommand, 1203, 0}}));
  // Once released, the bar is drawn exactly as it was before the press.
  EXPECT_EQ(composedScreen().pixel(230, barY), before.pixel(230, barY));

  // Relabelling a button changes what the bar shows.
  ASSERT_TRUE(setSoftKeyText(main_, 0, u"Library"));
  EXPECT_EQ(softKeyText(main_, 0), u"Library");
  pumpMessages();
  // Counts the pixels in the left 120 columns of the bar that differ from the earlier capture,
  // which is where the relabelled left button is drawn.
  int changed = 0;
  for (int x = 0; x < 120; ++x)
    for (int y = 320 - softKeyBarHeight(); y < 320; ++y)
      changed += composedScreen().pixel(x, y) != before.pixel(x, y);
  EXPECT_GT(changed, 20);
}

TEST_F(InputTest, DarkDisplayShowsBlackAndTheWakingTapIsSwallowed) {
  ASSERT_TRUE(displaySupportsPowerManagement());
  setDisplayPower(false);
  pumpMessages();
  EXPECT_FALSE(displayPowerOn());
  for (int y : {0, 100, 319}) EXPECT_EQ(composedScreen().pixel(120, y), kBlack);

  injectKey(DeviceKey::Up);  // other keys still reach the program
  injectStylus(StylusPhase::Down, {50, 100});
  injectStylus(StylusPhase::Move, {60, 100});
  injectStylus(StylusPhase::Up, {60, 100});
  pumpMessages();
  // After the key and the tap the display is on, and only the key was recorded: none of the stylus
  // messages reached the window.
  EXPECT_TRUE(displayPowerOn());
  EXPECT_EQ(got_, (std::vector<Got>{{main_, MsgKeyDown, 38, 0}}));
  EXPECT_NE(composedScreen().pixel(120, 0), kBlack);

  setDisplayPower(false);
  injectKey(DeviceKey::F12);  // the power key wakes it and is not passed on
  pumpMessages();
  EXPECT_TRUE(displayPowerOn());
  // Still one message: F12 woke the display and added nothing to the record.
  EXPECT_EQ(got_.size(), 1u);
}

TEST_F(InputTest, CloseButtonMinimizesTheMainWindowAndRestoreBringsItBack) {
  // The tap is above the window's top edge at y 26, near the right end of the screen, where the
  // test name places the close button.
  injectStylus(StylusPhase::Down, {235, 10});
  injectStylus(StylusPhase::Up, {235, 10});
  pumpMessages();
  // The close button minimizes rather than destroys: nothing is active, yet the window still
  // exists.
  EXPECT_EQ(activeWindow(), kNoWindow);
  EXPECT_TRUE(isWindow(main_));
  EXPECT_TRUE(bringToFront(main_));
  EXPECT_EQ(activeWindow(), main_);
}

// A headless screen cannot be minimized, like a full-screen panel or a
// desktop without a window manager: nothing would ever restore the window.
// While none is shown, a key or a tap brings it back and is not passed on.
TEST_F(InputTest, WithNoWindowShownAKeyOrATapBringsTheMainWindowBack) {
  struct Case {
    const char* name;
    std::function<void()> press;
  };
  const std::vector<Case> cases = {
      {"direction key", [] { injectKey(DeviceKey::Left); }},
      {"action key", [] { injectKey(DeviceKey::Return); }},
      {"left soft key", [] { injectKey(DeviceKey::F1); }},
      {"tap on the window",
       [] {
         injectStylus(StylusPhase::Down, {100, 100});
         injectStylus(StylusPhase::Move, {110, 100});
         injectStylus(StylusPhase::Up, {110, 100});
       }},
      {"tap on the soft-key bar",
       [] {
         // y 310 lies inside the soft-key bar at the bottom of the screen, so this is a tap on the
         // bar, not on the window.
         injectStylus(StylusPhase::Down, {30, 310});
         injectStylus(StylusPhase::Up, {30, 310});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a freshly minimized main window, so an earlier case's restore cannot
    // hide a failure in this one.
    ASSERT_TRUE(showWindow(main_, ShowCommand::Minimize));
    pumpMessages();
    ASSERT_EQ(activeWindow(), kNoWindow);
    got_.clear();
    c.press();
    pumpMessages();
    EXPECT_EQ(activeWindow(), main_);
    // The input that restored the window is swallowed, and only the following Up key is delivered.
    EXPECT_TRUE(got_.empty());
    // The next key reaches it as usual.
    injectKey(DeviceKey::Up);
    pumpMessages();
    EXPECT_EQ(got_, (std::vector<Got>{{main_, MsgKeyDown, 38, 0}}));
  }
}

}  // namespace
