// Sleep mode in the main window: the menu row opens its dialog, the count
// shows as the row's check mark and the SleepOn indicator, runs on timer 2
// (paused while the dialog is open) and ends in the sleep action.

#include <gtest/gtest.h>

#include <functional>

#include "app/main_menu.h"
#include "app/playlist/playlist_file.h"
#include "app/resources.h"
#include "app/settings/settings_file.h"
#include "main_window_harness.h"
#include "platform/widgets/dialog.h"
#include "support/dialog_script.h"

using namespace qv;
using app::MainMenuAction;
using face::Indicator;
using platform::Window;

namespace {

class MainWindowSleepTest : public test::MainWindowHarness {
 protected:
  // Opens the dialog from the menu row and runs act in it.
  void openFromMenu(const std::function<void(Window)>& act) {
    test::DialogVisit visit(act);
    softKey(app::kRightSoftKeyCommand);
    for (int i = 0; i <= app::mainMenuRow(MainMenuAction::SleepMode); ++i) key(platform::KeyDown);
    visit.arm();
    key(platform::KeyAction);  // returns once the dialog has closed
    ASSERT_TRUE(visit.seen());
  }

  // In the dialog: a count of minutes (the slider's left end and steps
  // right), "Active" checked, OK.
  static std::function<void(Window)> startCount(int minutes) {
    return [minutes](Window d) {
      const platform::Rect slider = platform::itemScreenRect(d, app::kSleepSlider);
      test::tap({slider.left + 1, (slider.top + slider.bottom) / 2});  // focuses it too
      for (int i = 1; i < minutes; ++i) platform::injectKey(platform::DeviceKey::Right);
      platform::pumpMessages();
      if (!platform::itemChecked(d, app::kSleepActiveCheck))
        test::tap(test::centreOf(platform::itemScreenRect(d, app::kSleepActiveCheck)));
      test::tap(test::centreOf(platform::itemScreenRect(d, app::kSleepOkButton)));
    };
  }

  bool sleepShown() const {
    return window_->menu()
               .items[static_cast<size_t>(app::mainMenuRow(MainMenuAction::SleepMode))]
               .checked ||
           indicator(Indicator::SleepOn);
  }

  void useSleepAction(app::SleepAction action) {
    app::AppSettings settings;
    settings.sleepAction = static_cast<int32_t>(action);
    writeSettings(settings);
  }
};

TEST_F(MainWindowSleepTest, TheRowOpensTheDialogAndTheCountShowsInTheMenuAndOnTheFace) {
  ASSERT_TRUE(start());
  std::u16string label;
  openFromMenu([&](Window d) {
    label = platform::itemText(d, app::kSleepMinutesText);
    EXPECT_TRUE(test::saveScreenshot("sleep_mode_over_face"));
    startCount(5)(d);
  });
  EXPECT_EQ(label, u"30 minutes");
  EXPECT_TRUE(window_->sleepMode().sleepActive);
  EXPECT_EQ(window_->sleepMode().minutesLeft, 5);
  EXPECT_TRUE(window_->menu()
                  .items[static_cast<size_t>(app::mainMenuRow(MainMenuAction::SleepMode))]
                  .checked);
  EXPECT_TRUE(indicator(Indicator::SleepOn));
  EXPECT_TRUE(timerRunning(app::timer::Sleep));
  EXPECT_EQ(platform::activeWindow(), w());

  platform::advanceTime(ui_.clock(), 2 * 60000);
  EXPECT_EQ(window_->sleepMode().minutesLeft, 3);
  // Switched off in the dialog: the marks go and the timer stays stopped.
  openFromMenu([](Window d) {
    test::tap(test::centreOf(platform::itemScreenRect(d, app::kSleepActiveCheck)));
    test::tap(test::centreOf(platform::itemScreenRect(d, app::kSleepOkButton)));
  });
  EXPECT_FALSE(window_->sleepMode().sleepActive);
  EXPECT_FALSE(sleepShown());
  EXPECT_FALSE(timerRunning(app::timer::Sleep));
}

TEST_F(MainWindowSleepTest, OpeningWhileCountingPausesTheCountAndOkStartsTheMinuteAgain) {
  useSleepAction(app::SleepAction::StopMusic);
  ASSERT_TRUE(start());
  openFromMenu(startCount(3));
  platform::advanceTime(ui_.clock(), 30000);  // half a minute into the count

  std::u16string label;
  bool checked = false;
  test::DialogVisit visit([&](Window d) {
    label = platform::itemText(d, app::kSleepMinutesText);
    checked = platform::itemChecked(d, app::kSleepActiveCheck);
    EXPECT_FALSE(timerRunning(app::timer::Sleep));
    platform::advanceTime(ui_.clock(), 10 * 60000);
    EXPECT_EQ(window_->sleepMode().minutesLeft, 3);
    test::tap(test::centreOf(platform::itemScreenRect(d, app::kSleepOkButton)));
  });
  visit.arm();
  window_->runCommand(static_cast<int32_t>(skin::Command::OpenSleepMode));  // a skin button
  ASSERT_TRUE(visit.seen());
  EXPECT_EQ(label, u"3 minutes");
  EXPECT_TRUE(checked);

  // The minute in progress started again when the dialog closed.
  platform::advanceTime(ui_.clock(), 59000);
  EXPECT_EQ(window_->sleepMode().minutesLeft, 3);
  platform::advanceTime(ui_.clock(), 1000);
  EXPECT_EQ(window_->sleepMode().minutesLeft, 2);
  EXPECT_TRUE(sleepShown());
}

TEST_F(MainWindowSleepTest, StopMusicStopsWithoutAdvancingAMinuteAfterTheDialogCloses) {
  useSleepAction(app::SleepAction::StopMusic);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  openFromMenu(startCount(1));
  const uint32_t opens = monitor_->openCalls.load();

  platform::advanceTime(ui_.clock(), 59000);
  EXPECT_TRUE(window_->sleepMode().sleepActive);
  EXPECT_EQ(window_->playlist()->playingIndex(), 0);
  EXPECT_NE(window_->player()->state(), engine::PlayerState::Stopped);

  platform::advanceTime(ui_.clock(), 1000);
  EXPECT_EQ(window_->player()->state(), engine::PlayerState::Stopped);
  EXPECT_EQ(window_->player()->kind(), engine::SourceKind::None);  // the source is closed
  EXPECT_EQ(window_->playlist()->playingIndex(), -1);
  EXPECT_FALSE(window_->sleepMode().sleepActive);
  EXPECT_FALSE(sleepShown());
  EXPECT_FALSE(indicator(Indicator::Playing));
  EXPECT_FALSE(timerRunning(app::timer::Sleep));

  // The stop is reported and nothing else starts.
  EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == engine::PlayerState::Stopped; }));
  EXPECT_FALSE(pumpUntil(
      [&] {
        return window_->playlist()->playingIndex() != -1 ||
               window_->player()->state() != engine::PlayerState::Stopped;
      },
      500));
  EXPECT_EQ(monitor_->openCalls.load(), opens);
  EXPECT_EQ(text(face::TextSlot::TitleText), u"First");
  EXPECT_TRUE(platform::isWindow(w()));
}

// Runs the message loop as the entry point does, with work done from inside
// it by a helper window; returns the loop's code (99 when the work left the
// program running).
int32_t runLoopWhile(const std::function<void()>& work) {
  platform::registerClass(
      {u"WndLoopHelperClass", [](Window w, uint32_t m, uintptr_t f, intptr_t s) -> intptr_t {
         if (m != platform::MsgUser) return platform::defaultProcedure(w, m, f, s);
         (*reinterpret_cast<const std::function<void()>*>(f))();
         if (platform::findWindow(app::kMainWindowClass, app::kMainWindowTitle))
           platform::postQuit(99);
         return 0;
       }});
  const Window helper = platform::createWindow(u"WndLoopHelperClass", u"", 0, false);
  platform::postMessage(helper, platform::MsgUser, reinterpret_cast<uintptr_t>(&work));
  const int32_t code = platform::runMessageLoop();
  platform::destroyWindow(helper);
  return code;
}

TEST_F(MainWindowSleepTest, CloseApplicationSavesBothFilesAndEndsWithCodeZero) {
  useSleepAction(app::SleepAction::CloseApplication);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  key(platform::KeyRight);  // the second entry is current: playlist.qpl changes
  key(platform::KeyDown);   // volume 95: config.dat changes
  openFromMenu(startCount(1));

  EXPECT_EQ(runLoopWhile([&] { platform::advanceTime(ui_.clock(), 60000); }), 0);
  EXPECT_FALSE(platform::isWindow(w()));
  app::Playlist savedList;
  app::loadPlaylist(folder_.path16(), savedList);
  EXPECT_EQ(savedList.current(), 1);
  app::AppSettings saved;
  ASSERT_TRUE(app::decodeSettingsFile(test::readBytes(folder_.path() + "config.dat"), saved));
  EXPECT_EQ(saved.volume, 95);
  EXPECT_EQ(saved.sleepAction, static_cast<int32_t>(app::SleepAction::CloseApplication));
}

TEST_F(MainWindowSleepTest, CloseApplicationEndsTheProgramUnderAnOpenSettingsDialog) {
  useSleepAction(app::SleepAction::CloseApplication);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  key(platform::KeyDown);  // volume 95: config.dat changes
  openFromMenu(startCount(1));

  // The count runs out while the settings dialog is open; an OK that still
  // reaches the dialog afterwards finds no main window and stores nothing.
  bool closedUnder = false;
  test::DialogVisit visit([&](Window d) {
    platform::advanceTime(ui_.clock(), 60000);
    closedUnder = !platform::isWindow(w());
    platform::sendMessage(d, platform::MsgCommand, platform::packCommand(app::kOkCommand));
  });
  const int32_t code = runLoopWhile([&] {
    visit.arm();
    window_->runCommand(static_cast<int32_t>(skin::Command::OpenSettings));
  });
  EXPECT_TRUE(visit.seen());
  EXPECT_TRUE(closedUnder);
  EXPECT_EQ(code, 0);
  app::AppSettings saved;
  ASSERT_TRUE(app::decodeSettingsFile(test::readBytes(folder_.path() + "config.dat"), saved));
  EXPECT_EQ(saved.volume, 95);
}

}  // namespace
