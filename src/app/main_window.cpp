/*
 * Runs the player's main window: one procedure takes every window message and sends it to the open
 * menu panel, the face, the playlist control, the Player or the timers. Creating the window builds
 * the Player, settings, skin, playlist, resume keeper and browser in startUp. A close request
 * saves the resume place, playlist, settings and options, and destruction tears them down in a
 * fixed order before the message loop is told to quit. openLater queues paths under laterLock_ and
 * posts kMsgOpenFiles, so the files are opened later on the window's thread.
 */
#include "app/main_window.h"

#include <algorithm>

#include "app/about_box.h"
#include "app/main_menu.h"
#include "app/main_window_links.h"
#include "app/playlist/resume_file.h"
#include "app/playlist_name_dialog.h"
#include "app/settings/settings_store.h"
#include "app/user_messages.h"
#include "art/album_art.h"
#include "dialogs/equalizer_window.h"
#include "dialogs/stored_file_messages.h"
#include "face/face_touch.h"
#include "lists/list_window.h"
#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_messages.h"
#include "platform/system/files.h"
#include "platform/system/user_folders.h"
#include "platform/widgets/message_box.h"

namespace qv::app {

namespace {

using skin::Command;
namespace redraw = face::redraw;

// Reads the state from the notification's first parameter: 1, 2 and 3 give Playing, Paused and
// Starting, and any other value, 0 included, gives Stopped.
engine::PlayerState toPlayerState(uintptr_t value) {
  switch (static_cast<int32_t>(value)) {
    case 1:
      return engine::PlayerState::Playing;
    case 2:
      return engine::PlayerState::Paused;
    case 3:
      return engine::PlayerState::Starting;
    default:
      return engine::PlayerState::Stopped;
  }
}

// Reads how a run ended from the notification's second parameter: 1 is Failed, 2 is StopAsked, and
// any other value is DataEnded.
engine::RunEnd toRunEnd(intptr_t value) {
  switch (value) {
    case 1:
      return engine::RunEnd::Failed;
    case 2:
      return engine::RunEnd::StopAsked;
    default:
      return engine::RunEnd::DataEnded;
  }
}

}  // namespace

// skinSelector_ and browser_ are built from references to links that are created earlier in this
// list, so this only works when the header declares each link before the member that uses it.
MainWindow::MainWindow(MainWindowSetup setup)
    : setup_(std::move(setup)),
      settingsLink_(std::make_unique<SettingsLink>(*this)),
      sleepLink_(std::make_unique<SleepLink>(*this)),
      skinSelectorLink_(std::make_unique<SkinSelectorLink>(*this)),
      skinSelector_(*skinSelectorLink_),
      browserLink_(std::make_unique<BrowserLink>(*this)),
      browser_(*browserLink_) {}

MainWindow::~MainWindow() {
  // The window may already be gone when the loop ends, and isWindow keeps it from being destroyed
  // twice.
  if (window_ != platform::kNoWindow && platform::isWindow(window_))
    platform::destroyWindow(window_);
}

// This is the class procedure shared by every main window, and it finds its MainWindow through the
// state stored with the window.
intptr_t MainWindow::dispatch(platform::Window w, uint32_t message, uintptr_t first,
                              intptr_t second) {
  // The MainWindow that created the window: its state, which outlives it.
  MainWindow* const self = platform::windowState<MainWindow>(w);
  // Messages that arrive while no MainWindow is attached get default handling.
  if (!self) return platform::defaultProcedure(w, message, first, second);
  const intptr_t result = self->procedure(w, message, first, second);
  // Whatever the message changed reaches the desktop's media controls.
  if (self->mediaControls_) self->mediaControls_->refresh();
  return result;
}

// Returns false when a main window already exists or the window cannot be made. The window is
// created hidden and shown only after its size is set.
bool MainWindow::create(platform::ShowCommand show) {
  // There is one main window.
  if (platform::findWindowOfClass(kMainWindowClass) != platform::kNoWindow) return false;
  // Registered once per user interface; a later main window of the same
  // session finds the class there, with the same procedure.
  platform::registerClass(
      {std::u16string(kMainWindowClass), &MainWindow::dispatch, platform::kBlack, kProgramIconId});

  // this goes in as the creation value, which is how dispatch later finds its MainWindow.
  const platform::Window w = platform::createWindow(
      kMainWindowClass, kMainWindowTitle, reinterpret_cast<uintptr_t>(this), /*visible=*/false);
  if (w == platform::kNoWindow) return false;
  // The soft-key bar takes the bottom of the screen, so the window ends just above it.
  if (platform::hasSoftKeyBar(w)) {
    platform::Rect r = platform::windowRect(w);
    r.bottom -= platform::softKeyBarHeight();
    platform::moveWindow(w, r);
  }
  // active_ has to be true before the first show, because repaint invalidates nothing while it is
  // false.
  active_ = true;
  platform::showWindow(w, show);
  platform::updateWindow(w);
  return true;
}

intptr_t MainWindow::procedure(platform::Window w, uint32_t message, uintptr_t first,
                               intptr_t second) {
  using namespace platform;
  switch (message) {
    case MsgCreate:
      // window_ is set before startUp because startUp creates the bar, the sinks and the timers on
      // it.
      window_ = w;
      // A failed start-up answers the create message with -1.
      return startUp() ? 0 : -1;
    case MsgDestroy:
      destroyed();
      return 0;
    case MsgActivate:
      activated(first != 0);
      return 0;
    case MsgEraseBackground:
      // The face is drawn again in full at the next paint, which stands in for erasing the
      // background.
      face_.markFullRedraw();
      return 1;
    case MsgPaint:
      paint();
      return 0;
    case MsgClose:
      closeRequested();
      // Saves first, then lets the default handling go on closing the window.
      return defaultProcedure(w, message, first, second);
    case MsgKeyDown:
      keyDown(static_cast<uint32_t>(first));
      return 0;
    case MsgStylusDown:
    case MsgStylusMove:
    case MsgStylusUp:
      // The stylus point is packed in the second parameter.
      stylus(message, second);
      return 0;
    case MsgCommand:
      softKey(commandId(first));
      return 0;
    case MsgTimer:
      timerFired(static_cast<uint32_t>(first));
      return 0;
    case engine::MsgStateChanged:
      playerStateChanged(toPlayerState(first), toRunEnd(second));
      return 1;
    case engine::MsgSongChanged:
      playerSongChanged();
      return 1;
    case kMsgArtReady:
      artReady();
      return 0;
    // Swapping the queue out under the lock means openFiles runs without holding it, so a caller
    // of openLater never waits on a slow open.
    case kMsgOpenFiles: {
      std::vector<std::u16string> paths;
      {
        const std::lock_guard<std::mutex> lock(laterLock_);
        paths.swap(laterFiles_);
      }
      if (!paths.empty()) openFiles(paths);
      return 0;
    }
    case kMsgTitlesRead:
      if (playlist_) playlist_->updateTitleTexts();
      requestRedraw(redraw::TitleTexts);
      return 0;
    case MsgMediaBus:
      if (mediaControls_) mediaControls_->busReady();
      return 0;
    default:
      return defaultProcedure(w, message, first, second);
  }
}

// ---- Start-up and end ----

bool MainWindow::startUp() {
  // Builds the menu rows from kMainMenu, with the order and check flags given there.
  menu_ = lists::menuOf(kMainMenu);
  if (const std::optional<platform::SoftKeyBarSpec> bar = softKeyBar(kMainBarId))
    platform::createSoftKeyBar(window_, *bar);
  // Uses the setup's folders when they are given; otherwise uses portable folders rooted at the
  // setup's program folder, or at the platform's program folder when that one is empty.
  folders_ = setup_.folders
                 ? *setup_.folders
                 : portableFolders(setup_.programFolder.empty() ? platform::programFolder()
                                                                : setup_.programFolder);

  player_ = setup_.makePlayer ? setup_.makePlayer() : nullptr;
  // Without a Player nothing else can run, so the error is shown and the create fails.
  if (!player_) {
    show(MessageKind::Error, kPlayerFailedText);
    return false;
  }
  // playerSink_ owns the sink and the Player only gets a raw pointer to it, so destroyed takes the
  // pointer away from the Player before resetting the sink.
  playerSink_ = platform::windowSink(window_);
  player_->setNotifyWindow(playerSink_.get());

  platform::removeStaleTemporaryFiles(folders_.configFolder);
  // When the state folder and the config folder are the same folder, it is only swept once.
  if (folders_.stateFolder != folders_.configFolder)
    platform::removeStaleTemporaryFiles(folders_.stateFolder);
  platform::ReadOutcome settingsOutcome;
  const bool settingsRead =
      loadSettings({folders_.configFolder, *player_, *settingsLink_, setup_.firstBrowserFolder},
                   settings_, &settingsOutcome);
  // A settings file that exists but could not be read is never overwritten at close, so what it
  // held is not lost to the defaults.
  keepSettingsFile_ = settingsOutcome.status == platform::ReadStatus::Failed;
  face_.clearTables();
  const platform::Size screen = platform::screenSize();
  skin::StartupSkinContext skinContext;
  skinContext.skinsFolder = folders_.skinsFolder;
  skinContext.screenWidth = screen.width;
  skinContext.screenHeight = screen.height;
  skinContext.settingsRead = settingsRead;
  skinContext.settingsFileFound = settingsFileFound(folders_.configFolder);
  skinContext.userSkinsFolder = folders_.userSkinsFolder;
  // Defaults are deleted only from a skins folder that belongs to this user.
  skinContext.mayDeleteDefaults =
      !folders_.installed && platform::folderOwnedByUser(folders_.skinsFolder);
  // A failed skin choice fails the whole start-up.
  if (!skin::chooseStartupSkin(skin_, *this, skinContext, settings_.skinFileName)) return false;
  dialogs::registerEqualizerClass(kProgramIconId);  // a later session's second call finds it

  RandomSource random = setup_.random;
  // Uses the platform's random numbers unless the setup supplies its own source, for example a
  // fixed one.
  if (!random) random = [] { return static_cast<uint32_t>(platform::randomNumber()); };
  playlist_ = std::make_unique<PlaylistControl>(*player_, *this, std::move(random));
  options_.load(folders_.optionsFile());
  platform::swapControllerConfirmButtons(options_.getBool(kSwapABOption, false));
  setTitlesFromTags(options_.getBool(kTitlesFromTagsKey, false));
  // The resume record is loaded before the playlist control is given it and before showResumePlace
  // reads it.
  resume_ = ResumeKeeper(loadResumeFile(folders_.stateFolder));
  playlist_->setResumeKeeper(&resume_);
  menuPanel_ = lists::MenuPanel(skin_);
  registerListWindow();
  browser_.initialise(player_->filePatterns());  // reads the playlist too
  // Reports the unreadable settings file only now, after the skin exists to show the message box.
  if (keepSettingsFile_)
    show(MessageKind::Warning,
         dialogs::unreadableFileText(folders_.settingsFile(), settingsOutcome, false));

  playlist_->refreshDisplay();  // title texts and AtFirst, AtLast, Playing
  face_.updateVolumeDisplay(settings_.volume);
  face_.setSliderValue(face::SliderValue::ProgressValue, 0.0);
  face_.updateClock();

  // The clock runs for the whole session. Album art starts on its own timer so that the window
  // shows before any picture is decoded.
  platform::setTimer(window_, timer::Clock, timer::kClockMs);
  face_.setText(face::TextSlot::ElapsedText, u"00:00");
  face_.setText(face::TextSlot::RemainingText, u"00:00");
  platform::setTimer(window_, timer::AlbumArt, timer::kFirstAlbumArtMs);
  // This runs before the command-line files, so a file opened from the command line takes over
  // from the resumed entry.
  showResumePlace();
  if (!setup_.openAtStart.empty()) openFiles(setup_.openAtStart);
  // Media controls are started last because they read the playlist and the Player, and both exist
  // only from here on.
  if (setup_.mediaControls) mediaControls_ = MediaControls::start(*this);
  return true;
}

// Loads the current entry at its saved place without playing it, but only when the resume record
// allows it for that entry.
void MainWindow::showResumePlace() {
  const Playlist& list = playlist_->playlist();
  const int32_t current = list.current();
  if (!list.holds(current) || !resume_.mayResume(current, list.entry(current))) return;
  if (!player_->open(list.entry(current))) return;  // a missing file starts nothing
  // startPlace needs the duration, so the file has to be opened first. A place of 0 or less means
  // starting from the beginning, so the file is closed again and nothing stays loaded.
  const int32_t place = resume_.startPlace(current, list.entry(current), player_->duration());
  if (place <= 0) {
    player_->close();
    return;
  }
  player_->seek(place);
  playlist_->adoptLoadedEntry(current);
  resume_.arrived(list.entry(current));
  showPosition();
}

// Writes resume.dat on every call. When no entry is playing, it records index -1 with an empty
// path and zero times.
void MainWindow::saveResumePlace() {
  if (!playlist_ || !player_) return;
  const int32_t index = playlist_->playingIndex();
  const Playlist& list = playlist_->playlist();
  if (list.holds(index))
    resume_.heard(index, list.entry(index), player_->position(), player_->duration());
  else
    resume_.heard(-1, {}, 0, 0);
  saveResumeFile(folders_.stateFolder, resume_.record());
}

void MainWindow::openFiles(const std::vector<std::u16string>& paths) {
  if (!playlist_) return;
  // addPaths returns the index of the first entry it added, or a negative number when nothing was
  // added. Only in the first case does playback move to that entry.
  const int32_t first = browser_.addPaths(paths);
  if (first >= 0) browserLink_->playPlaylistEntry(first);
  browser_.refreshEditorIfShown();
  repaint();
}

// This is the only way to hand over files that does not touch the window's state directly: the
// paths are appended to the queue under the lock, and kMsgOpenFiles gets them opened on the
// window's thread.
void MainWindow::openLater(std::vector<std::u16string> paths) {
  {
    const std::lock_guard<std::mutex> lock(laterLock_);
    for (auto& path : paths) laterFiles_.push_back(std::move(path));
  }
  platform::postMessage(window_, kMsgOpenFiles);
}

// The class of the list window, in the skin's list colours, with soft-key bar 302.
void MainWindow::registerListWindow() {
  lists::ListWindowClass list;
  list.skin = &skin_;
  // The lambda reads the setting each time it is called, so a ClearType change applies to list
  // windows opened later.
  list.clearType = [this] { return settings_.clearType != 0; };
  list.softKeys = softKeyBar(kBrowseBarId);
  list.icon = kProgramIconId;
  list.menuCancelText = resourceString(kCancelStringId).value_or(u"Cancel");
  list.menuOkText = resourceString(kOkStringId).value_or(u"OK");
  lists::registerListWindowClass(std::move(list));
}

// The close request has saved what needs saving; the Player stops its run
// and lets its device, source and plug-ins go.
void MainWindow::destroyed() {
  // Teardown goes in dependency order: each object is reset before anything it reads.
  mediaControls_.reset();  // it reads the playlist and the Player
  // The list window's owners live here; it goes first.
  lists::unregisterListWindowClass();
  playlist_.reset();
  tagCache_.reset();   // after the playlist, which asks it
  artLoader_.reset();  // waits for a decode under way; its posts go nowhere now
  // The Player stops posting to the window before it and its sink are released.
  if (player_) player_->setNotifyWindow(nullptr);
  player_.reset();
  playerSink_.reset();
  platform::destroySoftKeyBar(window_);
  // Ends the message loop.
  platform::postQuit(0);
}

// A file that could not be read at start stays as it was; a save that fails
// is told, and what is in memory stays for the rest of the run. Runs once: a
// message box's own loop may see the display go and ask to close again.
void MainWindow::closeRequested() {
  // The flag is set before any save, so a close request that comes again from inside a message box
  // returns at once.
  if (closeHandled_) return;
  closeHandled_ = true;
  saveResumePlace();
  int error = 0;
  // The playlist is not saved when its file is marked to be kept, and error carries the reason a
  // save failed into the message.
  if (playlist_ && !keepPlaylistFile_ && !playlist_->save(folders_.stateFolder, &error))
    show(MessageKind::Error, dialogs::unsavedFileText(folders_.playlistFile(), error));
  if (player_ && !keepSettingsFile_ &&
      !saveSettings({folders_.configFolder, *player_, *settingsLink_}, settings_, &error))
    show(MessageKind::Error, dialogs::unsavedFileText(folders_.settingsFile(), error));
  options_.setBool(kTitlesFromTagsKey, titlesFromTags_);
  // A switch lost with a failed save costs one setting; it is not worth a message.
  options_.save(folders_.optionsFile());
}

// The switch is stored even before the playlist exists, so start-up can call this and
// closeRequested can still write the value.
void MainWindow::setTitlesFromTags(bool on) {
  titlesFromTags_ = on;
  if (!playlist_) return;
  // The cache is made the first time titles from tags are turned on, and it is kept when they are
  // turned off again.
  if (on && !tagCache_)
    tagCache_ = std::make_unique<face::TrackTagCache>(
        face::readTrackTags, platform::windowSink(window_), kMsgTitlesRead);
  if (on)
    playlist_->setTagLookup([this](const std::u16string& path) { return tagCache_->find(path); });
  else
    playlist_->setTagLookup(nullptr);
  // Titles are read again and redrawn whichever way the switch went.
  playlist_->updateTitleTexts();
  requestRedraw(redraw::TitleTexts);
}

void MainWindow::activated(bool active) {
  // Regaining the focus redraws the whole face, and while inactive repaint does nothing.
  if (active) face_.markFullRedraw();
  active_ = active;
}

// While the menu is open the panel is drawn in place of the face.
void MainWindow::paint() {
  platform::PaintScope scope(window_);
  if (!scope.surface()) return;
  const bool clearType = settings_.clearType != 0;
  if (menuOpen_)
    menuPanel_.draw(menu_, clearType, *scope.surface());
  else
    face_.paint(*scope.surface(), clearType);
}

void MainWindow::repaint() {
  // Invalidates without erasing, and does nothing while the window is inactive or not yet created.
  if (active_ && window_ != platform::kNoWindow) platform::invalidate(window_, false);
}

// ---- Input ----

void MainWindow::keyDown(uint32_t key) {
  // A pad's Guide blanks from anywhere; its B closes the menu, nothing on the face.
  if (key == platform::KeyBlankScreen) {
    // Blanking is checked before the menu and before the key lock, so it works from anywhere.
    runCommand(static_cast<int32_t>(Command::BlankScreen));
    return;
  }
  if (key == platform::KeyBack) {
    // Back only ever closes the menu and has no effect on the face.
    if (menuOpen_) closeMenu();
    return;
  }
  if (menuOpen_) {
    // While the menu is open it takes every other key, and choosing a row comes back through
    // menuNotification.
    menuPanel_.key(
        menu_, [this](platform::Window, lists::ListNotification code) { menuNotification(code); },
        window_, key);
    return;
  }
  mainKey(key);
}

void MainWindow::mainKey(uint32_t key) {
  // With the keys locked in standby, no key does anything on the face while the screen is blank.
  if (screenBlanked_ && settings_.lockKeysInStandby) return;
  switch (key) {
    case platform::KeyLeft:
      runCommand(static_cast<int32_t>(Command::Previous));
      break;
    case platform::KeyRight:
      runCommand(static_cast<int32_t>(Command::Next));
      break;
    case platform::KeyUp:
      changeVolume(kVolumeStep);
      break;
    case platform::KeyDown:
      changeVolume(-kVolumeStep);
      break;
    case platform::KeyAction:
      // Play or pause only applies when the playlist has entries.
      if (playlist_ && !playlist_->playlist().empty())
        runCommand(static_cast<int32_t>(Command::PlayPause));
      break;
    case platform::KeyPreviousEntry:
    case platform::KeyNextEntry:
      stepAndPlay(key == platform::KeyNextEntry ? +1 : -1);
      break;
    case platform::KeySeekBack:
    case platform::KeySeekForward:
      seekBy(key == platform::KeySeekForward ? kSeekStepMs : -kSeekStepMs);
      break;
    case platform::KeyShuffle:
      runCommand(static_cast<int32_t>(Command::ToggleShuffle));
      break;
    case platform::KeyRepeat:
      runCommand(static_cast<int32_t>(Command::ToggleRepeat));
      break;
    default:
      // Keys the face does not know change nothing and cause no repaint.
      return;
  }
  repaint();
}

// Moves the selection without starting playback, then plays the new current entry directly,
// whatever the setting for stepping says.
void MainWindow::stepAndPlay(int32_t direction) {
  if (!playlist_ || playlist_->playlist().empty()) return;
  if (direction < 0)
    playlist_->stepPrevious(false);
  else
    playlist_->stepNext(false);
  playlist_->playEntryAt(playlist_->playlist().current());
}

// As the progress slider does: only a loaded song moves, and not past its last second.
void MainWindow::seekBy(int32_t deltaMs) {
  // Seeking only applies to a song that is loaded and playing or paused.
  if (!player_ ||
      (playerState_ != engine::PlayerState::Playing && playerState_ != engine::PlayerState::Paused))
    return;
  const int64_t duration = player_->duration();
  int64_t target = int64_t{player_->position()} + deltaMs;
  // The target is kept between 0 and the seek margin before the end. For example, at position 5000
  // a step of -10000 gives -5000, which becomes 0. When the duration is shorter than the margin,
  // the upper bound is negative and the max still gives 0.
  target = std::max<int64_t>(0, std::min(target, duration - face::ring::kSeekEndMarginMs));
  player_->seek(static_cast<int32_t>(target));
  // The face shows the target at once, before the next position tick.
  face_.updatePositionDisplay(static_cast<int32_t>(target), static_cast<int32_t>(duration));
  face_.requestRedraw(redraw::Position);
}

void MainWindow::stylus(uint32_t message, intptr_t point) {
  const int x = platform::pointX(point);
  const int y = platform::pointY(point);
  if (menuOpen_) {
    const auto callback = [this](platform::Window, lists::ListNotification code) {
      menuNotification(code);
    };
    // A press and a move only track the finger, and only the release can choose a row.
    if (message == platform::MsgStylusDown)
      menuPanel_.press(menu_, window_, x, y);
    else if (message == platform::MsgStylusMove)
      menuPanel_.move(menu_, window_, x, y);
    else
      menuPanel_.release(menu_, callback, window_, x, y);
    return;
  }
  if (message == platform::MsgStylusDown)
    face_.stylusDown(x, y);
  else if (message == platform::MsgStylusMove)
    face_.stylusMove(x, y);
  else
    face_.stylusUp(x, y);
}

void MainWindow::softKey(uint32_t command) {
  // Commands other than the two soft keys are ignored.
  if (command != kLeftSoftKeyCommand && command != kRightSoftKeyCommand) return;
  // While the menu is open either soft key closes it and does nothing else.
  if (menuOpen_) {
    closeMenu();
    return;
  }
  if (command == kLeftSoftKeyCommand)
    leftSoftKey();
  else
    openMenu();
}

void MainWindow::leftSoftKey() {
  // Any value that is not recognised acts as Exit.
  switch (static_cast<SoftKeyAction>(settings_.leftSoftKeyAction)) {
    case SoftKeyAction::Minimize:
      platform::showWindow(window_, platform::ShowCommand::Minimize);
      break;
    case SoftKeyAction::Blank:
      blankScreen();
      break;
    case SoftKeyAction::Library:
      runCommand(static_cast<int32_t>(Command::OpenBrowser));
      break;
    case SoftKeyAction::Exit:
    default:
      platform::sendMessage(window_, platform::MsgClose);
      break;
  }
}

// ---- The menu ----

void MainWindow::openMenu() {
  // Cancels a tap already started on the face so that it cannot finish under the menu, and opens
  // the menu with no row selected, scrolled to the top.
  face_.cancelTap();
  menu_.selected = -1;
  menu_.scroll = 0;
  menuPanel_.prepareBackdrop();
  menuOpen_ = true;
  repaint();
}

void MainWindow::closeMenu() {
  menuOpen_ = false;
  menuPanel_.freeBackdrop();
  face_.markFullRedraw();
  repaint();
}

void MainWindow::menuNotification(lists::ListNotification code) {
  // Only a chosen entry matters, and only while the menu is still open.
  if (code != lists::ListNotification::MenuEntryChosen || !menuOpen_) return;
  // The row is read before the menu closes, and the action runs after it has closed, so any dialog
  // the action opens sits over the face.
  const int32_t row = menu_.selected;
  closeMenu();
  menuRowChosen(row);
  repaint();
}

void MainWindow::menuRowChosen(int32_t row) {
  // A row outside the table gives no action and is ignored.
  const std::optional<MainMenuAction> action = lists::actionAt(kMainMenu, row);
  if (!action) return;
  switch (*action) {
    case MainMenuAction::MediaBrowser:
      runCommand(static_cast<int32_t>(Command::OpenBrowser));
      break;
    case MainMenuAction::Shuffle:
      runCommand(static_cast<int32_t>(Command::ToggleShuffle));
      break;
    case MainMenuAction::Repeat:
      runCommand(static_cast<int32_t>(Command::ToggleRepeat));
      break;
    case MainMenuAction::SleepMode:
      repaint();
      runCommand(static_cast<int32_t>(Command::OpenSleepMode));
      break;
    case MainMenuAction::Settings:
      runCommand(static_cast<int32_t>(Command::OpenSettings));
      break;
    case MainMenuAction::About:
      repaint();
      // Paints the face now, so it is already drawn behind the modal box.
      platform::updateWindow(window_);  // the face shows behind the box
      showAbout();
      break;
    case MainMenuAction::BlankScreen:
      runCommand(static_cast<int32_t>(Command::BlankScreen));
      break;
    case MainMenuAction::Exit:
      runCommand(static_cast<int32_t>(Command::Exit));
      break;
    case MainMenuAction::Equalizer:
      openEqualizer();
      break;
    case MainMenuAction::SkinSelector:
      openSkinSelector();
      break;
  }
}

// ---- Commands ----

void MainWindow::runCommand(int32_t command) {
  // Commands without a case here are ignored.
  switch (static_cast<Command>(command)) {
    case Command::VolumeUp:
      changeVolume(kVolumeStep);
      break;
    case Command::VolumeDown:
      changeVolume(-kVolumeStep);
      break;
    case Command::Previous:
      if (playlist_) playlist_->stepPrevious(stepsStartAtOnce());
      break;
    case Command::Next:
      if (playlist_) playlist_->stepNext(stepsStartAtOnce());
      break;
    case Command::PlayPause:
      if (playlist_) playlist_->playOrPause();
      break;
    case Command::Exit:
      platform::sendMessage(window_, platform::MsgClose);
      break;
    case Command::BlankScreen:
      blankScreen();
      break;
    case Command::ToggleShuffle:
      toggleShuffle();
      break;
    case Command::ToggleRepeat:
      toggleRepeat();
      break;
    case Command::ShowPlaying:
      if (playlist_) playlist_->showPlaying();
      break;
    case Command::OpenSettings:
      openSettings();
      break;
    case Command::OpenSleepMode:
      openSleepMode();
      break;
    case Command::OpenBrowser:
      if (playlist_) browser_.open();
      break;
    default:
      break;
  }
}

// True when the setting asks for it or the screen is blanked; Previous and Next pass this to the
// playlist control.
bool MainWindow::stepsStartAtOnce() const {
  return settings_.prevNextChangesSong != 0 || screenBlanked_;
}

void MainWindow::changeVolume(int32_t delta) {
  // The stored volume is clamped to 0 through kMaxVolume. For example, an up step of 10 from
  // kMaxVolume - 3 stops at kMaxVolume.
  settings_.volume = std::clamp(settings_.volume + delta, 0, kMaxVolume);
  if (player_) player_->setVolume(volumeLevel(settings_.volume));
  face_.updateVolumeDisplay(settings_.volume);
  face_.requestRedraw(redraw::Volume);
}

void MainWindow::blankScreen() {
  // Without display power management this does nothing, and screenBlanked_ stays false.
  if (!platform::displaySupportsPowerManagement()) return;
  platform::lockKeysWhileDark(settings_.lockKeysInStandby != 0);
  platform::setDisplayPower(false);
  screenBlanked_ = true;
  // The Blanked timer checks until the display is on again, and only then clears screenBlanked_.
  platform::setTimer(window_, timer::Blanked, timer::kBlankedMs);
}

void MainWindow::toggleShuffle() {
  if (!playlist_) return;
  // The menu check, the face indicator and the playlist control all follow the same new value.
  playlist_->setShuffle(!playlist_->shuffle());
  setMenuCheck(menu_, MainMenuAction::Shuffle, playlist_->shuffle());
  face_.setIndicator(face::Indicator::ShuffleOn, playlist_->shuffle());
  face_.requestIndicatorRedraw(face::Indicator::ShuffleOn, 0);
}

void MainWindow::toggleRepeat() {
  if (!playlist_) return;
  playlist_->setRepeat(!playlist_->repeat());
  setMenuCheck(menu_, MainMenuAction::Repeat, playlist_->repeat());
  face_.setIndicator(face::Indicator::RepeatOn, playlist_->repeat());
  face_.requestIndicatorRedraw(face::Indicator::RepeatOn, 0);
}

void MainWindow::showAbout() {
  showAboutBox(window_);
}

// The window's commands and controls are the ones the resources give it.
static_assert(dialogs::kEqResetCommand == kResetEqualizerCommand &&
              dialogs::kEqPresetsCommand == kPresetsCommand &&
              dialogs::kEqAddPresetCommand == kAddPresetCommand &&
              dialogs::kEqRemovePresetCommand == kRemovePresetCommand &&
              dialogs::kEqOkCommand == kOkCommand &&
              dialogs::kEqPresetNameField == kPresetNameField &&
              dialogs::kEqPresetOkButton == kAddPresetOkButton);

void MainWindow::openEqualizer() {
  const auto bar = softKeyBar(kEqualizerBarId);
  const platform::DialogTemplate* addPreset = dialogTemplate(kAddPresetDialogId);
  // Without its soft-key bar or the Add-preset dialog template, the equalizer does not open and
  // nothing is reported.
  if (!bar || !addPreset) return;
  dialogs::EqualizerSetup setup;
  setup.player = player_.get();
  setup.presetPath = folders_.presetFile();
  setup.screen = {skin_.faceWidth(), skin_.faceHeight()};
  setup.clearType = settings_.clearType != 0;
  setup.bar = *bar;
  setup.addPreset = *addPreset;
  setup.presetFileKept = &keepPresetFile_;
  setup.showMessage = [this](MessageKind kind, std::u16string_view text) { show(kind, text); };
  dialogs::openEqualizer(setup);
}

// ---- Timers and the Player ----

void MainWindow::timerFired(uint32_t id) {
  switch (id) {
    case timer::Position:
      showPosition();
      break;
    case timer::Blanked:
      if (platform::displayPowerOn()) {
        // Stops polling and unlocks the keys on the face once the display is back on.
        platform::killTimer(window_, timer::Blanked);
        screenBlanked_ = false;
      }
      break;
    case timer::KeepAwake:
      // Runs only while playing, because playerStateChanged starts and stops this timer.
      platform::resetIdleTimer();
      break;
    case timer::Clock:
      face_.updateClock();
      face_.requestRedraw(redraw::Clock);
      break;
    case timer::AlbumArt:
      // Tried again at the next tick while the playlist is empty.
      if (playlist_ && !playlist_->playlist().empty()) {
        showAlbumArt();
        platform::killTimer(window_, timer::AlbumArt);
      }
      break;
    case timer::Sleep:
      sleepMinuteTick();
      break;
    case timer::Resume:
      saveResumePlace();
      break;
    default:
      break;
  }
}

// A huge picture takes seconds to decode, so the face goes on answering while
// the worker decodes; without a box to fill no file is read.
void MainWindow::showAlbumArt() {
  // With no current entry this does nothing, and the AlbumArt timer tries again.
  if (!playlist_) return;
  const Playlist& list = playlist_->playlist();
  if (!list.holds(list.current())) return;
  // Clears the old picture path before the new request, so it never stays matched to the wrong
  // entry.
  albumArtFile_.clear();
  const std::u16string_view entry = list.entry(list.current());
  const platform::Size cover = art::artBoxCover(skin_);
  // With no art box in the skin or an empty entry, no file is read: the boxes are drawn empty
  // right away.
  if (cover.width <= 0 || entry.empty()) {
    art::drawArt(skin_, nullptr);
    ++albumArtShows_;
    face_.requestRedraw(redraw::ArtBoxes);
    return;
  }
  // The loader is made on first use and posts kMsgArtReady to the window when a decode ends.
  if (!artLoader_)
    artLoader_ = std::make_unique<art::ArtLoader>(&art::findAlbumArt, platform::windowSink(window_),
                                                  kMsgArtReady);
  artLoader_->request(std::u16string(entry), cover);
}

void MainWindow::artReady() {
  // An empty result means a newer request replaced this one, so only the latest request gets
  // drawn.
  auto outcome = artLoader_ ? artLoader_->take() : std::nullopt;
  if (!outcome) return;  // superseded by a newer request
  albumArtFile_ = artLoader_->pictureFile();
  // An empty inner result means no picture was found, and the boxes are drawn empty.
  art::drawArt(skin_, *outcome ? &**outcome : nullptr);
  ++albumArtShows_;
  face_.requestRedraw(redraw::ArtBoxes);
}

void MainWindow::showPosition() {
  if (!player_) return;
  face_.updatePositionDisplay(player_->position(), player_->duration());
  face_.requestRedraw(redraw::Position);
}

void MainWindow::playerStateChanged(engine::PlayerState state, engine::RunEnd end) {
  // The position, keep-awake and resume timers run only while Playing, and every other state stops
  // all three.
  playerState_ = state;
  if (state == engine::PlayerState::Playing) {
    platform::setTimer(window_, timer::Position, timer::kPositionMs);
    platform::setTimer(window_, timer::KeepAwake, timer::kKeepAwakeMs);
    platform::setTimer(window_, timer::Resume, timer::kResumeMs);
  } else {
    platform::killTimer(window_, timer::Position);
    platform::killTimer(window_, timer::KeepAwake);
    platform::killTimer(window_, timer::Resume);
  }
  // The playlist control sees the state change before the resume place is saved.
  if (playlist_) playlist_->playerStateChanged(state, end);
  // A new run (a new entry), a pause and a stop are written at once; the
  // advance after a track has had its say above.
  if (state != engine::PlayerState::Playing) saveResumePlace();
}

// The next entry's first sample is heard: the face, the times and resume.dat
// follow it now, as after a new run.
void MainWindow::playerSongChanged() {
  // Nothing is done until the playlist control exists.
  if (!playlist_) return;
  playlist_->songChanged();
  showPosition();
  saveResumePlace();
}

// ---- What the playlist and the face ask of the window ----

void MainWindow::setText(face::TextSlot slot, std::u16string_view text) {
  // This and the members below pass the playlist control's and the face's requests on to the face,
  // the browser, the timers or the Player.
  face_.setText(slot, text);
}

void MainWindow::setSliderValue(face::SliderValue index, double value) {
  face_.setSliderValue(index, value);
}

void MainWindow::setIndicator(face::Indicator which, bool on) {
  face_.setIndicator(which, on);
}

void MainWindow::requestRedraw(uint32_t flags) {
  face_.requestRedraw(flags);
}

void MainWindow::requestIndicatorRedraw(face::Indicator changed, uint32_t flags) {
  face_.requestIndicatorRedraw(changed, flags);
}

void MainWindow::refreshPlaylistEditor() {
  browser_.refreshEditorIfShown();
}

void MainWindow::startAlbumArtTimer(uint32_t ms) {
  platform::setTimer(window_, timer::AlbumArt, ms);
}

int32_t MainWindow::playerPosition() {
  // Returns 0 when there is no Player.
  return player_ ? player_->position() : 0;
}

int32_t MainWindow::playerDuration() {
  return player_ ? player_->duration() : 0;
}

int32_t MainWindow::entryCount() const {
  return playlist_ ? playlist_->playlist().count() : 0;
}

int32_t MainWindow::currentEntry() const {
  // Returns 0 when there is no playlist, just as when the first entry is current.
  return playlist_ ? playlist_->playlist().current() : 0;
}

void MainWindow::setPlayerVolume(int32_t percent) {
  // Changes the Player's level without storing it in the settings.
  if (player_) player_->setVolume(volumeLevel(percent));
}

void MainWindow::setVolume(int32_t percent) {
  // Clamps and stores the volume in the settings, then sets the Player to match.
  settings_.volume = std::clamp(percent, 0, kMaxVolume);
  setPlayerVolume(settings_.volume);
}

void MainWindow::seek(int32_t ms) {
  // Media controls are told only when the Player accepted the seek.
  if (!player_ || !player_->seek(ms)) return;
  if (mediaControls_) mediaControls_->seeked();
}

void MainWindow::stopPositionTimer() {
  platform::killTimer(window_, timer::Position);
}

void MainWindow::startPositionTimer() {
  platform::setTimer(window_, timer::Position, timer::kPositionMs);
}

void MainWindow::chooseEntry(int32_t index) {
  if (playlist_) playlist_->choose(index);
}

void MainWindow::show(skin::MessageKind kind, std::u16string_view text) {
  showMessageOver(window_, kind, text);
}

void MainWindow::showMessageOver(platform::Window owner, skin::MessageKind kind,
                                 std::u16string_view text) {
  // A showMessage given in the setup replaces the platform message box for every message.
  if (setup_.showMessage)
    setup_.showMessage(owner, kind, text);
  else
    showMessage(owner, kind, text);
}

}  // namespace qv::app
