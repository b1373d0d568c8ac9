// The main window as a whole: start-up, keys, soft keys, the menu, the
// timers, the Player's state changes and the exit, in a headless session.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <thread>

#include "app/main_menu.h"
#include "app/resources.h"
#include "app/settings/settings_file.h"
#include "dialogs/equalizer_window.h"
#include "main_window_harness.h"
#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/widgets/dialog.h"
#include "support/fixtures.h"

using namespace qv;
using app::MainMenuAction;
using face::Indicator;
using face::TextSlot;
using test::MainWindowHarness;

namespace {

using MainWindowTest = MainWindowHarness;

TEST_F(MainWindowTest, StartsWithTheFirstEntryTheVolumeTheClockAndItsTimers) {
  ASSERT_TRUE(start());
  EXPECT_EQ(platform::caption(w()), u"Quorvane");
  EXPECT_EQ(platform::softKeyText(w(), 0), u"Exit");
  EXPECT_EQ(platform::softKeyText(w(), 1), u"Options");
  // The window ends above the soft-key bar.
  EXPECT_EQ(platform::windowRect(w()).bottom, 320 - platform::softKeyBarHeight());
  EXPECT_EQ(platform::activeWindow(), w());

  EXPECT_EQ(text(TextSlot::TitleText), u"First");
  EXPECT_EQ(text(TextSlot::ArtistText), u"Band A");
  EXPECT_EQ(text(TextSlot::VolumeText), u"100%");
  EXPECT_EQ(text(TextSlot::ElapsedText), u"00:00");
  EXPECT_EQ(text(TextSlot::RemainingText), u"00:00");
  EXPECT_EQ(text(TextSlot::ClockText).size(), 5u);
  EXPECT_TRUE(indicator(Indicator::AtFirst));
  EXPECT_FALSE(indicator(Indicator::AtLast));
  EXPECT_FALSE(indicator(Indicator::Playing));

  EXPECT_TRUE(timerRunning(app::timer::Clock));
  EXPECT_TRUE(timerRunning(app::timer::AlbumArt));
  EXPECT_FALSE(timerRunning(app::timer::Position));
  EXPECT_FALSE(timerRunning(app::timer::KeepAwake));
  // The album art timer is one-shot once there is an entry.
  platform::advanceTime(ui_.clock(), 2000);
  EXPECT_FALSE(timerRunning(app::timer::AlbumArt));

  // The face is on the screen, below the navigation bar.
  const platform::Surface& screen = platform::composedScreen();
  const int top = platform::navigationBarHeight();
  EXPECT_EQ(screen.pixel(30, top + 28), window_->skin().faceBuffer().pixel(30, 28));
}

// One main window: a second one is refused before its start-up while the
// first exists, and the first goes on; once the first has gone another may start.
TEST_F(MainWindowTest, ASecondMainWindowIsRefusedWhileOneExists) {
  ASSERT_TRUE(start());
  const platform::Window first = w();
  int secondStartUps = 0;
  {
    app::MainWindowSetup setup;
    setup.programFolder = folder_.path16();
    setup.makePlayer = [&secondStartUps]() -> std::unique_ptr<engine::Player> {
      ++secondStartUps;
      return nullptr;
    };
    setup.showMessage = [](platform::Window, skin::MessageKind, std::u16string_view) {};
    app::MainWindow second(std::move(setup));
    EXPECT_FALSE(second.create());
    EXPECT_EQ(second.window(), platform::kNoWindow);
  }
  EXPECT_EQ(secondStartUps, 0);
  EXPECT_TRUE(platform::isWindow(first));
  EXPECT_EQ(platform::mainWindow(), first);
  const auto volume = window_->settings().volume;
  key(platform::KeyDown);  // the first window still gets its messages
  EXPECT_LT(window_->settings().volume, volume);

  window_.reset();
  EXPECT_FALSE(platform::isWindow(first));
  ASSERT_TRUE(start());
  EXPECT_TRUE(platform::isWindow(w()));
}

TEST_F(MainWindowTest, FailsWithoutAPlayerOrASkin) {
  noPlayer_ = true;
  EXPECT_FALSE(start());
  EXPECT_EQ(platform::findWindow(app::kMainWindowClass, app::kMainWindowTitle),
            platform::kNoWindow);
  EXPECT_EQ(
      messages_,
      (std::vector<Message>{{skin::MessageKind::Error, u"Could not start the playback engine."}}));

  window_.reset();
  messages_.clear();
  noPlayer_ = false;
  std::filesystem::remove_all(folder_.path() + "skins");
  EXPECT_FALSE(start());
  EXPECT_EQ(platform::findWindow(app::kMainWindowClass, app::kMainWindowTitle),
            platform::kNoWindow);
  EXPECT_EQ(messages_, (std::vector<Message>{
                           {skin::MessageKind::Message, std::u16string(skin::kTryingOtherSkinText)},
                           {skin::MessageKind::Error, std::u16string(skin::kNoSkinFilesText)}}));
  // Nothing was saved.
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "config.dat"));
}

TEST_F(MainWindowTest, UpAndDownChangeTheVolumeInStepsWithinItsRange) {
  struct Case {
    int32_t start;
    uint32_t key;
    int presses;
    int32_t expected;
    const char16_t* shown;
  };
  const Case cases[] = {{98, platform::KeyUp, 1, 100, u"100%"},
                        {98, platform::KeyUp, 2, 100, u"100%"},
                        {50, platform::KeyDown, 1, 45, u"45%"},
                        {7, platform::KeyDown, 2, 0, u"0%"},
                        {0, platform::KeyUp, 1, 5, u"5%"}};
  for (const Case& c : cases) {
    app::AppSettings settings;
    settings.volume = c.start;
    writeSettings(settings);
    ASSERT_TRUE(start());
    for (int i = 0; i < c.presses; ++i) key(c.key);
    EXPECT_EQ(window_->settings().volume, c.expected) << c.start;
    EXPECT_EQ(text(TextSlot::VolumeText), c.shown);
    EXPECT_DOUBLE_EQ(window_->tables().sliderValue(face::SliderValue::VolumeValue),
                     c.expected * 0.01);
    window_.reset();
  }
}

TEST_F(MainWindowTest, TheVolumeReachesThePlayingStream) {
  app::AppSettings settings;
  settings.volume = 98;
  writeSettings(settings);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  key(platform::KeyDown);
  EXPECT_EQ(monitor_->volume.load(), app::volumeLevel(93));
  key(platform::KeyUp);
  key(platform::KeyUp);
  EXPECT_EQ(monitor_->volume.load(), 0xFFFFFFFFu);
}

TEST_F(MainWindowTest, PauseStopsThePositionAndKeepAwakeTimersAndFreezesThePosition) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  EXPECT_TRUE(indicator(Indicator::Playing));
  EXPECT_TRUE(timerRunning(app::timer::Position));
  EXPECT_TRUE(timerRunning(app::timer::KeepAwake));

  // Timer 1 shows the position and what remains of the four seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform::advanceTime(ui_.clock(), 1000);
  EXPECT_GT(window_->tables().sliderValue(face::SliderValue::ProgressValue), 0.0);
  EXPECT_EQ(text(TextSlot::RemainingText), u"00:03");

  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Paused));
  EXPECT_FALSE(indicator(Indicator::Playing));
  EXPECT_FALSE(timerRunning(app::timer::Position));
  EXPECT_FALSE(timerRunning(app::timer::KeepAwake));
  const double frozen = window_->tables().sliderValue(face::SliderValue::ProgressValue);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  platform::advanceTime(ui_.clock(), 3000);
  EXPECT_EQ(window_->tables().sliderValue(face::SliderValue::ProgressValue), frozen);

  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  EXPECT_TRUE(timerRunning(app::timer::Position));
  EXPECT_TRUE(timerRunning(app::timer::KeepAwake));
}

TEST_F(MainWindowTest, RightAndLeftMoveTheEntryWhileThePlayingOneGoesOn) {
  ASSERT_TRUE(start());
  key(platform::KeyLeft);  // wraps to the last entry
  EXPECT_EQ(text(TextSlot::TitleText), u"Third");
  EXPECT_TRUE(indicator(Indicator::AtLast));
  key(platform::KeyRight);
  EXPECT_EQ(text(TextSlot::TitleText), u"First");

  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  key(platform::KeyRight);
  EXPECT_EQ(text(TextSlot::ArtistText), u"Band B");
  EXPECT_EQ(window_->playlist()->playingIndex(), 0);
  EXPECT_FALSE(indicator(Indicator::Playing));  // the current entry is not the playing one
}

// Turning a ring that chooses the entry is a Previous or Next of its own: the
// album art waits again and the Previous and Next looks follow.
TEST_F(MainWindowTest, ChoosingTheEntryWithTheRingActsLikeNext) {
  skin::SkinFile file = test::smallSkinFile();
  file.elements[0].params[4] = static_cast<int32_t>(skin::Command::Previous);  // the button
  file.elements[2].params[6] = static_cast<int32_t>(skin::RingAction::ChooseEntry);
  test::writeBytes(folder_.path() + "skins/default-240-320.sk2", skin::writeSkinFile(file));
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), 2000);
  ASSERT_FALSE(timerRunning(app::timer::AlbumArt));
  const skin::SkinElement& previous = window_->skin().element(0);
  const int top = platform::navigationBarHeight();
  const auto buttonPixel = [&] { return platform::composedScreen().pixel(5, top + 5); };
  // On the first entry the Previous button shows its active look.
  EXPECT_EQ(buttonPixel(), previous.bitmap(skin::picture::ButtonNormal + 2).surface.pixel(3, 2));

  // A quarter-turn clockwise from 12 o'clock on the ring (centre (20, 19), radius 10).
  const auto at = [](double angle) {
    return platform::packPoint(static_cast<int>(20 + 7 * std::cos(angle)),
                               static_cast<int>(19 + 7 * std::sin(angle)));
  };
  const double start = -M_PI / 2;
  platform::sendMessage(w(), platform::MsgStylusDown, 0, at(start));
  for (int step = 1; step <= 8; ++step)
    platform::sendMessage(w(), platform::MsgStylusMove, 0, at(start + step * 0.1));
  platform::sendMessage(w(), platform::MsgStylusUp, 0, at(start + 0.8));
  platform::pumpMessages();

  EXPECT_EQ(window_->playlist()->playlist().current(), 1);
  EXPECT_EQ(text(TextSlot::TitleText), u"Second");
  EXPECT_FALSE(indicator(Indicator::AtFirst));
  EXPECT_TRUE(timerRunning(app::timer::AlbumArt));
  EXPECT_EQ(buttonPixel(), previous.bitmap(skin::picture::ButtonNormal).surface.pixel(3, 2));
}

TEST_F(MainWindowTest, ActionOnAnEmptyPlaylistDoesNothing) {
  app::savePlaylist(folder_.path16(), app::Playlist());
  ASSERT_TRUE(start());
  EXPECT_EQ(text(TextSlot::TitleText), u"(empty playlist)");
  EXPECT_EQ(text(TextSlot::ArtistText), u"(unknown artist)");
  key(platform::KeyAction);
  key(platform::KeyRight);
  EXPECT_EQ(window_->player()->state(), engine::PlayerState::Stopped);
  EXPECT_EQ(monitor_->openCalls.load(), 0u);
  // With nothing to show, the album art timer keeps trying.
  platform::advanceTime(ui_.clock(), 4500);
  EXPECT_TRUE(timerRunning(app::timer::AlbumArt));
}

TEST_F(MainWindowTest, ExitWhilePlayingWritesThePlaylistAndTheSettingsAndQuits) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  key(platform::KeyRight);
  key(platform::KeyDown);
  key(platform::KeyDown);
  platform::sendMessage(w(), platform::MsgCommand, platform::packCommand(app::kLeftSoftKeyCommand));

  EXPECT_FALSE(platform::isWindow(w()));
  EXPECT_FALSE(platform::pumpMessages());  // the quit message was posted
  EXPECT_EQ(test::readBytes(folder_.path() + "playlist.qpl"),
            app::encodePlaylistFile(app::Playlist(songs_, 1)));
  app::AppSettings expected;  // the defaults: no config.dat was there
  expected.volume = 90;
  EXPECT_EQ(test::readBytes(folder_.path() + "config.dat"), app::encodeSettingsFile(expected));
  EXPECT_EQ(test::readBytes(folder_.path() + "config.dat").size(), 80u + 2 + 2 + 2 + 2 * 19);
}

// What start-up makes of config.dat, with the two default skins in the
// folder: a file that could not be read gives the defaults, and never costs
// the user a skin.
TEST_F(MainWindowTest, SettingsFileCasesReadTheLayoutAndKeepBothDefaultSkins) {
  app::AppSettings stored;
  stored.volume = 35;
  stored.leftSoftKeyAction = static_cast<int32_t>(app::SoftKeyAction::Blank);
  stored.prevNextChangesSong = 1;
  stored.equalizer.preamp = 12;
  stored.browserFolder = u"/music/";
  stored.skinFileName = u"default-480-640.sk2";
  const std::vector<uint8_t> exact = app::encodeSettingsFile(stored);
  const auto followedBy = [&](size_t count) {
    std::vector<uint8_t> bytes = exact;
    bytes.resize(exact.size() + count, 0xA5);
    return bytes;
  };
  std::vector<uint8_t> version1002 = exact;
  version1002[0] = 1002 & 0xFF;  // 1003 and 1002 differ in the low byte only
  // Cut after the first seven units of the skin name: "default".
  const size_t nameAt = exact.size() - 2 * stored.skinFileName.size();
  const std::vector<uint8_t> cut(exact.begin(), exact.begin() + nameAt + 2 * 7);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool read;  // the stored values, or the defaults
  };
  const std::vector<Case> cases = {
      {"exact layout", exact, true},
      {"three bytes after it", followedBy(3), true},
      {"300 KB after it", followedBy(300 * 1024), true},
      {"version 1002", version1002, false},
      {"cut inside the skin name", cut, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeBytes(folder_.path() + "skins/default-480-640.sk2", test::smallSkinBytes());
    test::writeBytes(folder_.path() + "config.dat", c.bytes);
    ASSERT_TRUE(start());
    const app::AppSettings& s = window_->settings();
    const app::AppSettings& wanted = c.read ? stored : app::AppSettings{};
    EXPECT_EQ(s.volume, wanted.volume);
    EXPECT_EQ(s.leftSoftKeyAction, wanted.leftSoftKeyAction);
    EXPECT_EQ(s.prevNextChangesSong, wanted.prevNextChangesSong);
    EXPECT_EQ(s.equalizer, wanted.equalizer);
    EXPECT_EQ(s.browserFolder, wanted.browserFolder);
    EXPECT_EQ(platform::softKeyText(w(), 0), c.read ? u"Blank" : u"Exit");
    if (c.bytes == cut)  // a name cut short loads nothing: a skin of the folder is taken
      EXPECT_TRUE(s.skinFileName == u"default-240-320.sk2" ||
                  s.skinFileName == u"default-480-640.sk2");
    else
      EXPECT_EQ(s.skinFileName, c.read ? stored.skinFileName : u"default-240-320.sk2");
    EXPECT_TRUE(std::filesystem::exists(folder_.path() + "skins/default-240-320.sk2"));
    EXPECT_TRUE(std::filesystem::exists(folder_.path() + "skins/default-480-640.sk2"));
    window_.reset();
  }
}

// The headless screen cannot minimize, like a full-screen panel: the player
// must still be reachable while the music plays.
TEST_F(MainWindowTest, MinimizedOnAScreenThatCannotMinimizeAKeyBringsThePlayerBack) {
  app::AppSettings settings;
  settings.leftSoftKeyAction = static_cast<int32_t>(app::SoftKeyAction::Minimize);
  writeSettings(settings);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  platform::injectKey(platform::DeviceKey::F1);  // Minimize
  platform::pumpMessages();
  ASSERT_EQ(platform::activeWindow(), platform::kNoWindow);

  // The action key wakes the player and does not pause it.
  platform::injectKey(platform::DeviceKey::Return);
  platform::pumpMessages();
  EXPECT_EQ(platform::activeWindow(), w());
  EXPECT_EQ(window_->player()->state(), engine::PlayerState::Playing);
  const platform::Surface& screen = platform::composedScreen();
  EXPECT_EQ(screen.pixel(30, platform::navigationBarHeight() + 28),
            window_->skin().faceBuffer().pixel(30, 28));

  // Escape, the close button, minimizes the main window too; a tap brings it back.
  platform::injectKey(platform::DeviceKey::Escape);
  platform::pumpMessages();
  ASSERT_EQ(platform::activeWindow(), platform::kNoWindow);
  platform::injectStylus(platform::StylusPhase::Down, {10, 100});
  platform::injectStylus(platform::StylusPhase::Up, {10, 100});
  platform::pumpMessages();
  EXPECT_EQ(platform::activeWindow(), w());
  // And keys work again.
  platform::injectKey(platform::DeviceKey::Down);
  platform::pumpMessages();
  EXPECT_EQ(text(TextSlot::VolumeText), u"95%");
}

TEST_F(MainWindowTest, TheLeftSoftKeyFollowsItsSetting) {
  app::AppSettings settings;
  settings.leftSoftKeyAction = static_cast<int32_t>(app::SoftKeyAction::Minimize);
  writeSettings(settings);
  ASSERT_TRUE(start());
  EXPECT_EQ(platform::softKeyText(w(), 0), u"Minimize");
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  softKey(app::kLeftSoftKeyCommand);
  EXPECT_TRUE(platform::isWindow(w()));
  EXPECT_NE(platform::activeWindow(), w());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  platform::pumpMessages();
  EXPECT_EQ(window_->player()->state(), engine::PlayerState::Playing);
  window_.reset();

  settings.leftSoftKeyAction = static_cast<int32_t>(app::SoftKeyAction::Blank);
  writeSettings(settings);
  ASSERT_TRUE(start());
  EXPECT_EQ(platform::softKeyText(w(), 0), u"Blank");
  softKey(app::kLeftSoftKeyCommand);
  EXPECT_TRUE(window_->screenBlanked());
  EXPECT_FALSE(platform::displayPowerOn());
  EXPECT_TRUE(timerRunning(app::timer::Blanked));
  // A tap switches the display on; timer 3 notices it.
  platform::injectStylus(platform::StylusPhase::Down, {100, 100});
  platform::injectStylus(platform::StylusPhase::Up, {100, 100});
  platform::advanceTime(ui_.clock(), 1000);
  EXPECT_FALSE(window_->screenBlanked());
  EXPECT_FALSE(timerRunning(app::timer::Blanked));
}

TEST_F(MainWindowTest, KeysWhileTheScreenIsBlank) {
  app::AppSettings settings;
  settings.lockKeysInStandby = 1;
  writeSettings(settings);
  ASSERT_TRUE(start());
  window_->runCommand(static_cast<int32_t>(skin::Command::BlankScreen));
  key(platform::KeyDown);
  EXPECT_EQ(window_->settings().volume, 100);
  window_.reset();

  // Unlocked keys work, and Right starts the next entry at once even though
  // prevNextChangesSong is off.
  settings.lockKeysInStandby = 0;
  writeSettings(settings);
  platform::setDisplayPower(true);
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  window_->runCommand(static_cast<int32_t>(skin::Command::BlankScreen));
  key(platform::KeyDown);
  EXPECT_EQ(window_->settings().volume, 95);
  key(platform::KeyRight);
  EXPECT_EQ(window_->playlist()->playingIndex(), 1);
  EXPECT_TRUE(pumpUntil([&] { return window_->playerState() == engine::PlayerState::Playing; }));
  EXPECT_TRUE(indicator(Indicator::Playing));
}

TEST_F(MainWindowTest, MenuRowsRunTheirActionsAndFollowShuffleAndRepeat) {
  ASSERT_TRUE(start());
  softKey(app::kRightSoftKeyCommand);
  ASSERT_TRUE(window_->menuOpen());
  EXPECT_EQ(window_->menu().selected, -1);

  // Down to "Repeat" and choose it.
  for (int i = 0; i < 4; ++i) key(platform::KeyDown);
  key(platform::KeyAction);
  EXPECT_FALSE(window_->menuOpen());
  EXPECT_TRUE(window_->playlist()->repeat());
  EXPECT_TRUE(indicator(Indicator::RepeatOn));
  EXPECT_TRUE(
      window_->menu().items[static_cast<size_t>(app::mainMenuRow(MainMenuAction::Repeat))].checked);

  // The menu opens with nothing selected again; "Shuffle" is one up from "Repeat".
  softKey(app::kRightSoftKeyCommand);
  EXPECT_EQ(window_->menu().selected, -1);
  for (int i = 0; i < 3; ++i) key(platform::KeyDown);
  key(platform::KeyAction);
  EXPECT_TRUE(window_->playlist()->shuffle());
  EXPECT_TRUE(indicator(Indicator::ShuffleOn));
  EXPECT_TRUE(window_->menu()
                  .items[static_cast<size_t>(app::mainMenuRow(MainMenuAction::Shuffle))]
                  .checked);

  // Shuffle again from a face command: the check mark follows.
  window_->runCommand(static_cast<int32_t>(skin::Command::ToggleShuffle));
  EXPECT_FALSE(window_->menu()
                   .items[static_cast<size_t>(app::mainMenuRow(MainMenuAction::Shuffle))]
                   .checked);

  // Either soft key closes an open menu without choosing anything; keys go
  // to the face again afterwards.
  for (uint32_t command : {app::kLeftSoftKeyCommand, app::kRightSoftKeyCommand}) {
    softKey(app::kRightSoftKeyCommand);
    key(platform::KeyDown);
    softKey(command);
    EXPECT_FALSE(window_->menuOpen());
    EXPECT_TRUE(platform::isWindow(w()));
  }
  key(platform::KeyDown);
  EXPECT_EQ(window_->settings().volume, 95);

  // The last row ends the program.
  softKey(app::kRightSoftKeyCommand);
  key(platform::KeyUp);
  key(platform::KeyAction);
  EXPECT_FALSE(platform::isWindow(w()));
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "config.dat"));
}

// Looks at the About box once it is on the screen, then presses its OK
// button with the action key (a posted message reaches the box's own loop).
class AboutBoxLook {
 public:
  AboutBoxLook() {
    platform::registerClass(
        {u"WndAboutLookClass",
         [this](platform::Window w, uint32_t m, uintptr_t f, intptr_t s) -> intptr_t {
           if (m == kLook) look();
           return platform::defaultProcedure(w, m, f, s);
         }});
    helper_ = platform::createWindow(u"WndAboutLookClass", u"", 0, /*visible=*/false);
  }
  ~AboutBoxLook() { platform::destroyWindow(helper_); }
  void lookSoon() { platform::postMessage(helper_, kLook); }

  std::u16string name, version;
  int nameHeight = 0, nameWeight = 0, creditHeight = 0, creditWeight = 0, textHeight = 0;
  bool seen = false;

 private:
  static constexpr uint32_t kLook = platform::MsgUser + 77;
  void look() {
    const platform::Window box = platform::activeWindow();
    if (!platform::isDialog(box)) return;
    seen = true;
    platform::updateWindow(box);
    platform::saveScreenPng(test::buildDir() + "/about-box.png");
    name = platform::itemText(box, app::kAboutNameText);
    version = platform::itemText(box, app::kAboutVersionText);
    nameHeight = platform::itemFont(box, app::kAboutNameText).pixelHeight();
    nameWeight = platform::itemFont(box, app::kAboutNameText).weight();
    creditHeight = platform::itemFont(box, app::kAboutMp3CreditText).pixelHeight();
    creditWeight = platform::itemFont(box, app::kAboutMp3CreditText).weight();
    textHeight = platform::itemFont(box, app::kAboutVersionText).pixelHeight();
    platform::injectKey(platform::DeviceKey::Escape);  // the navigation bar's close button: Done
  }
  platform::Window helper_ = platform::kNoWindow;
};

TEST_F(MainWindowTest, TheAboutRowShowsTheBoxWithItsFontsUntilItIsClosed) {
  ASSERT_TRUE(start());
  AboutBoxLook about;
  softKey(app::kRightSoftKeyCommand);
  for (int i = 0; i <= app::mainMenuRow(MainMenuAction::About); ++i) key(platform::KeyDown);
  about.lookSoon();
  key(platform::KeyAction);  // returns once the box has closed
  ASSERT_TRUE(about.seen);
  EXPECT_EQ(about.name, u"Quorvane");
  EXPECT_EQ(about.version, u"Version 0.1");
  EXPECT_EQ(about.nameWeight, platform::kWeightBold);
  EXPECT_EQ(about.nameHeight, about.textHeight * 3 / 2);
  EXPECT_EQ(about.creditWeight, platform::kWeightBold);
  EXPECT_EQ(about.creditHeight, about.textHeight);
  EXPECT_FALSE(window_->menuOpen());
  EXPECT_EQ(platform::activeWindow(), w());
}

TEST_F(MainWindowTest, TheEqualizerRowOpensTheWindowUntilThePlayerComesBack) {
  ASSERT_TRUE(start());
  engine::EqualizerSettings playing;
  playing.band[0] = 7;
  window_->player()->setEqualizer(playing);
  softKey(app::kRightSoftKeyCommand);
  for (int i = 0; i <= app::mainMenuRow(MainMenuAction::Equalizer); ++i) key(platform::KeyDown);
  key(platform::KeyAction);
  const dialogs::EqualizerView* view = dialogs::equalizerView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(platform::activeWindow(), view->window);
  EXPECT_EQ(platform::caption(view->window), u"Equalizer");
  EXPECT_EQ(view->settings, playing);
  EXPECT_EQ(view->layout.panel.right, window_->skin().faceWidth() - 2);

  // The navigation bar's close button brings the player back, which closes
  // the equalizer and writes its presets.
  platform::injectKey(platform::DeviceKey::Escape);
  platform::pumpMessages();
  platform::pumpMessages();
  EXPECT_EQ(dialogs::equalizerView(), nullptr);
  EXPECT_EQ(platform::activeWindow(), w());
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "preset.eql"));
}

TEST_F(MainWindowTest, TheMenuPaintsOverTheFaceAndTheFaceComesBack) {
  ASSERT_TRUE(start());
  const int top = platform::navigationBarHeight();
  const skin::Skin& skin = window_->skin();
  const auto framePixel = [&] { return platform::composedScreen().pixel(1, top + 10); };
  const auto facePixel = skin.faceBuffer().pixel(1, 10);
  EXPECT_EQ(framePixel(), facePixel);
  softKey(app::kRightSoftKeyCommand);
  // The small face's panel is (2, 1)-(38, 28); its frame reaches x = 0..1.
  EXPECT_EQ(framePixel(),
            platform::unpack565(platform::pack565(platform::colourFromValue(skin.listColour(4)))));
  softKey(app::kRightSoftKeyCommand);
  EXPECT_EQ(framePixel(), facePixel);
}

TEST_F(MainWindowTest, PlayerStopsAdvanceThroughThePlaylist) {
  pace_ = 8 * test::kSongRate;
  ASSERT_TRUE(start());
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));
  // The first song ends by itself (after half a second at this pace) and the second starts.
  EXPECT_TRUE(pumpUntil([&] { return window_->playlist()->playingIndex() == 1; }, 4000));
  EXPECT_EQ(text(TextSlot::TitleText), u"Second");
}

}  // namespace
