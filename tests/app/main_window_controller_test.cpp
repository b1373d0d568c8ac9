// A game controller on the main window, through SDL's virtual joystick: what
// each button does to the player, the browser, the menu and a blank screen,
// and the A/B swap read from the options file.

#include <chrono>
#include <thread>
#include <vector>

#include "app/main_menu.h"
#include "app/resources.h"
#include "dialogs/equalizer_window.h"
#include "lists/list_window.h"
#include "main_window_harness.h"
#include "platform/screen/device_services.h"
#include "support/dialog_script.h"

using namespace qv;
using namespace qv::test;
using face::Indicator;
using platform::PadButton;

namespace {

class MainWindowControllerTest : public MainWindowHarness {
 protected:
  void TearDown() override {
    if (pad_ >= 0) platform::detachVirtualPad(pad_);
    platform::setDisplayPower(true);
    platform::lockKeysWhileDark(false);
  }
  bool startWithPad() {
    if (!start()) return false;
    pad_ = platform::attachVirtualPad(true);
    platform::pumpMessages();
    return pad_ >= 0;
  }
  void press(PadButton b) {
    platform::setPadButton(pad_, b, true);
    platform::pumpMessages();
    platform::setPadButton(pad_, b, false);
    platform::pumpMessages();
    // SDL holds back a Guide release that follows its press within 250 ms
    // (and drops a press before it), so the next Guide press waits for it.
    if (b == PadButton::Guide) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      platform::pumpMessages();
    }
  }
  bool playing() {
    return pumpUntil([&] { return window_->playerState() == engine::PlayerState::Playing; });
  }
  int32_t playingIndex() const { return window_->playlist()->playingIndex(); }
  int32_t current() const { return window_->playlist()->playlist().current(); }

  int pad_ = -1;
};

TEST_F(MainWindowControllerTest, APlaysAndTheShouldersMoveToTheNeighbourAndPlayIt) {
  ASSERT_TRUE(startWithPad());
  press(PadButton::R1);  // stopped: it plays all the same
  EXPECT_EQ(current(), 1);
  EXPECT_EQ(playingIndex(), 1);
  EXPECT_TRUE(playing());
  press(PadButton::L1);
  press(PadButton::L1);  // wraps to the last
  EXPECT_EQ(current(), 2);
  EXPECT_EQ(playingIndex(), 2);
  EXPECT_TRUE(playing());
  press(PadButton::A);
  EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == engine::PlayerState::Paused; }));
}

TEST_F(MainWindowControllerTest, TriggersSeekTenSecondsWithinTheSong) {
  ASSERT_TRUE(startWithPad());
  press(PadButton::R2);  // nothing loaded: nothing to seek
  EXPECT_EQ(text(face::TextSlot::ElapsedText), u"00:00");
  press(PadButton::A);
  ASSERT_TRUE(playing());
  press(PadButton::R2);  // a 4 s song: to its last second
  EXPECT_EQ(text(face::TextSlot::ElapsedText), u"00:03");
  EXPECT_GE(window_->player()->position(), 3000);
  press(PadButton::L2);
  EXPECT_EQ(text(face::TextSlot::ElapsedText), u"00:00");
  EXPECT_LT(window_->player()->position(), 1000);
}

TEST_F(MainWindowControllerTest, XAndYFollowShuffleAndRepeat) {
  ASSERT_TRUE(startWithPad());
  press(PadButton::X);
  EXPECT_TRUE(indicator(Indicator::ShuffleOn));
  press(PadButton::Y);
  EXPECT_TRUE(indicator(Indicator::RepeatOn));
  press(PadButton::X);
  EXPECT_FALSE(indicator(Indicator::ShuffleOn));
}

TEST_F(MainWindowControllerTest, StartOpensTheMenuAndBClosesItTheBrowserButNotTheFace) {
  app::AppSettings settings;
  settings.leftSoftKeyAction = static_cast<int32_t>(app::SoftKeyAction::Library);
  writeSettings(settings);
  ASSERT_TRUE(startWithPad());
  press(PadButton::Start);
  EXPECT_TRUE(window_->menuOpen());
  press(PadButton::Down);  // the menu's rows
  EXPECT_EQ(window_->menu().selected, 0);
  press(PadButton::B);
  EXPECT_FALSE(window_->menuOpen());

  press(PadButton::Select);  // the left soft key: the library
  ASSERT_NE(lists::listWindow(), platform::kNoWindow);
  press(PadButton::B);
  EXPECT_EQ(lists::listWindow(), platform::kNoWindow);
  EXPECT_EQ(platform::activeWindow(), w());

  press(PadButton::B);  // on the face: nothing, the player stays shown
  EXPECT_EQ(platform::activeWindow(), w());
}

TEST_F(MainWindowControllerTest, GuideBlanksAndWakesAndTheLockHoldsForButtons) {
  for (int lock : {1, 0}) {
    app::AppSettings settings;
    settings.lockKeysInStandby = lock;
    writeSettings(settings);
    ASSERT_TRUE(startWithPad());
    press(PadButton::Guide);
    EXPECT_TRUE(window_->screenBlanked());
    EXPECT_FALSE(platform::displayPowerOn());
    press(PadButton::R1);
    press(PadButton::Start);
    EXPECT_EQ(current(), lock ? 0 : 1) << "lock " << lock;
    EXPECT_EQ(window_->menuOpen(), !lock) << "lock " << lock;
    press(PadButton::Guide);
    EXPECT_TRUE(platform::displayPowerOn());
    EXPECT_EQ(window_->menuOpen(), !lock);  // the waking press is not passed on
    platform::detachVirtualPad(pad_);
    pad_ = -1;
    window_.reset();
  }
}

TEST_F(MainWindowControllerTest, TheOptionsFileSwapsAAndB) {
  writeBytes(folder_.path() + "options.txt", {'s', 'w', 'a', 'p', '_', 'a', '_', 'b', '=', '1'});
  ASSERT_TRUE(startWithPad());
  press(PadButton::Start);
  press(PadButton::A);  // back: the menu closes
  EXPECT_FALSE(window_->menuOpen());
  press(PadButton::B);  // confirm: plays
  EXPECT_TRUE(playing());
}

TEST_F(MainWindowControllerTest, BClosesTheEqualizerAndADialog) {
  const auto openFromMenu = [&](app::MainMenuAction action) {
    press(PadButton::Start);
    for (int i = 0; i <= app::mainMenuRow(action); ++i) press(PadButton::Down);
    press(PadButton::A);
  };
  ASSERT_TRUE(startWithPad());
  openFromMenu(app::MainMenuAction::Equalizer);
  ASSERT_NE(dialogs::equalizerView(), nullptr);
  press(PadButton::B);
  platform::pumpMessages();
  EXPECT_EQ(dialogs::equalizerView(), nullptr);
  EXPECT_EQ(platform::activeWindow(), w());
  platform::detachVirtualPad(pad_);
  pad_ = -1;
  window_.reset();

  // The settings dialog runs its own loop; B there is its Done: a choice
  // made in it is kept (a dialog left running would be cancelled).
  ASSERT_TRUE(startWithPad());
  test::DialogVisit visit([&](platform::Window dialog) {
    platform::setItemFocus(dialog, app::kLeftSoftKeyList);
    for (int i = 0; i < 3; ++i) press(PadButton::Right);  // "Media browser"
    press(PadButton::B);
  });
  // The pad's press reaches the window in the pump that opens the dialog, so
  // the look is asked for from outside, once the dialog's own loop waits.
  std::thread armer([&visit] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    visit.arm();
  });
  openFromMenu(app::MainMenuAction::Settings);
  armer.join();
  ASSERT_TRUE(visit.seen());
  EXPECT_EQ(window_->settings().leftSoftKeyAction,
            static_cast<int32_t>(app::SoftKeyAction::Library));
  EXPECT_EQ(platform::activeWindow(), w());
}

}  // namespace
