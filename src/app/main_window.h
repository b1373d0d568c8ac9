#pragma once
// The main window: its start-up (Player, settings, skin, playlist, display
// texts, timers), the soft keys and the menu panel they open, the hardware
// keys, the commands that buttons, keys and menu rows carry out, the timers,
// the Player's state changes, and the exit that saves resume.dat, playlist.qpl
// and then config.dat.
//
// Thread: user-interface thread only. The Player reaches the window only by
// posting MsgStateChanged and MsgSongChanged, which arrive in order with every
// other message.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/media_controls.h"
#include "app/playlist/playlist_control.h"
#include "app/playlist/playlist_screen.h"
#include "app/resources.h"
#include "app/settings/app_settings.h"
#include "app/settings/options_file.h"
#include "app/settings/settings_ui.h"
#include "app/state_folders.h"
#include "art/art_loader.h"
#include "dialogs/settings_dialog.h"
#include "dialogs/sleep_mode.h"
#include "engine/player.h"
#include "face/face.h"
#include "face/face_actions.h"
#include "face/track_tag_cache.h"
#include "lists/list_model.h"
#include "lists/media_browser.h"
#include "lists/menu_panel.h"
#include "platform/screen/window_system.h"
#include "platform/system/message_sink.h"
#include "skin/skin_loader.h"
#include "skin/skin_model.h"
#include "skin_selector/skin_selector.h"

namespace qv::app {

inline constexpr std::u16string_view kMainWindowClass = u"WndMainClass";
inline constexpr std::u16string_view kMainWindowTitle = u"Quorvane";
// The skin files' folder inside the program folder.
inline constexpr std::u16string_view kSkinsFolder = u"skins/";
inline constexpr std::u16string_view kPlayerFailedText = u"Could not start the playback engine.";

// Command ids of the main window's soft keys (soft-key bar resource 301).
inline constexpr uint32_t kLeftSoftKeyCommand = kMainLeftCommand;
inline constexpr uint32_t kRightSoftKeyCommand = kMainOptionsCommand;

// The main window's timers and their periods in milliseconds.
namespace timer {
inline constexpr uint32_t Position = 1;   // while the Player plays
inline constexpr uint32_t Sleep = 2;      // while sleep mode is on
inline constexpr uint32_t Blanked = 3;    // while the screen is blanked
inline constexpr uint32_t KeepAwake = 4;  // while the Player plays: the idle timer
inline constexpr uint32_t Clock = 5;      // always
inline constexpr uint32_t AlbumArt = 6;   // one-shot after the current entry changed
inline constexpr uint32_t Resume = 7;     // while the Player plays: resume.dat
inline constexpr uint32_t kPositionMs = 1000;
inline constexpr uint32_t kBlankedMs = 1000;
inline constexpr uint32_t kKeepAwakeMs = 10000;
inline constexpr uint32_t kClockMs = 30000;
inline constexpr uint32_t kFirstAlbumArtMs = 2000;
inline constexpr uint32_t kResumeMs = kResumeSaveMs;
}  // namespace timer

// Volume keys and commands change the volume by this many percent.
inline constexpr int32_t kVolumeStep = 5;
// A game controller's L2 and R2 seek by this much.
inline constexpr int32_t kSeekStepMs = 10000;

// Posted by the tag reader's worker when a file's tags are known.
inline constexpr uint32_t kMsgTitlesRead = 11040;
// Posted by the album art worker when the latest picture asked for is decoded.
inline constexpr uint32_t kMsgArtReady = 11041;
// Files handed over by a later start wait in the queue (openLater).
inline constexpr uint32_t kMsgOpenFiles = 11042;
// The options file's line for the titles switch.
inline constexpr std::string_view kTitlesFromTagsKey = "titles_from_tags";

using PlayerFactory = std::function<std::unique_ptr<engine::Player>()>;
// Shows a message box owned by the main window and returns once it is closed.
using MessageShower =
    std::function<void(platform::Window owner, skin::MessageKind kind, std::u16string_view text)>;

struct MainWindowSetup {
  // Where config.dat, playlist.qpl and skins/ live, ending with '/'; empty:
  // the folder of the running executable. Used when folders is not given.
  std::u16string programFolder;
  // Where each file of the player lives (an installed program's user folders).
  std::optional<StateFolders> folders;
  // The media browser's folder on a first start (config.dat holds none);
  // empty: the root.
  std::u16string firstBrowserFolder;
  // Files and folders to add to the playlist at start, the first to play.
  std::vector<std::u16string> openAtStart;
  // Makes the Player; a null result fails the start-up.
  PlayerFactory makePlayer;
  // Pseudo-random numbers for shuffle; empty: the platform's generator.
  RandomSource random;
  // Where messages go; empty: the platform's message boxes.
  MessageShower showMessage;
  // Serve the desktop's media controls on the session bus, when there is one.
  bool mediaControls = false;
};

// The window implements what its own face and playlist ask of it and shows
// the skin loader's messages; the settings, dialogs, skin selector and media
// browser get links of their own (main_window_links.h).
class MainWindow final : public PlaylistScreen,
                         public face::FaceActions,
                         public skin::SkinMessages {
 public:
  explicit MainWindow(MainWindowSetup setup);
  // Destroys the window if it still exists.
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Registers the window class and creates the window, which runs the
  // start-up, then shows and paints it. False when the start-up failed (its
  // message has been shown), the window could not be made, or a main window
  // exists already. The window's state is this object, which owns the window
  // (its destructor destroys it).
  bool create(platform::ShowCommand show = platform::ShowCommand::Show);

  platform::Window window() const { return window_; }

  // Adds the files and folders (as their trees) to the playlist and plays the
  // first one added; nothing plays when none was. User-interface thread.
  void openFiles(const std::vector<std::u16string>& paths);
  // Queues paths for openFiles on the user-interface thread. Any thread.
  void openLater(std::vector<std::u16string> paths);

  // Carries out a skin::Command number; numbers outside the table do nothing.
  void runCommand(int32_t command) override;
  // The volume by delta percent within 0..100: the Player, the volume text and
  // value, and a redraw of the volume elements.
  void changeVolume(int32_t delta);

  // What the window holds, for tests and tools. The Player and the playlist
  // exist from the start-up until the window is destroyed.
  engine::Player* player() { return player_.get(); }
  PlaylistControl* playlist() { return playlist_.get(); }
  const AppSettings& settings() const { return settings_; }
  const face::DisplayTables& tables() const { return face_.tables(); }
  const skin::Skin& skin() const { return skin_; }
  const lists::ListModel& menu() const { return menu_; }
  bool menuOpen() const { return menuOpen_; }
  bool screenBlanked() const { return screenBlanked_; }
  // How often the album art was looked for and drawn into the art boxes.
  int32_t albumArtShows() const { return albumArtShows_; }
  // The picture file the art boxes show; empty when they show none, or one
  // from inside the entry's own file.
  const std::u16string& albumArtFile() const { return albumArtFile_; }
  // Present while the desktop's media controls are served.
  MediaControls* mediaControls() { return mediaControls_.get(); }
  engine::PlayerState playerState() const override { return playerState_; }
  const dialogs::SleepMode& sleepMode() const { return sleepMode_; }
  const ResumeKeeper& resumeKeeper() const { return resume_; }
  const lists::MediaBrowser& browser() const { return browser_; }
  const skin_selector::SkinSelector& skinSelector() const { return skinSelector_; }

  // PlaylistScreen
  void setText(face::TextSlot slot, std::u16string_view text) override;
  void setSliderValue(face::SliderValue index, double value) override;
  void setIndicator(face::Indicator which, bool on) override;
  void requestRedraw(uint32_t flags) override;
  void requestIndicatorRedraw(face::Indicator changed, uint32_t flags) override;
  void refreshPlaylistEditor() override;
  void startAlbumArtTimer(uint32_t ms) override;

  // FaceActions
  int32_t playerPosition() override;
  int32_t playerDuration() override;
  int32_t volume() const override { return settings_.volume; }
  int32_t entryCount() const override;
  int32_t currentEntry() const override;
  void setPlayerVolume(int32_t percent) override;
  void setVolume(int32_t percent) override;
  void seek(int32_t ms) override;
  void stopPositionTimer() override;
  void startPositionTimer() override;
  void chooseEntry(int32_t index) override;
  void repaint() override;

  // SkinMessages: a message box owned by the main window.
  void show(skin::MessageKind kind, std::u16string_view text) override;

 private:
  class SettingsLink;
  class SleepLink;
  class SkinSelectorLink;
  class BrowserLink;

  static intptr_t dispatch(platform::Window window, uint32_t message, uintptr_t first,
                           intptr_t second);
  intptr_t procedure(platform::Window window, uint32_t message, uintptr_t first, intptr_t second);
  bool startUp();
  void registerListWindow();
  void destroyed();
  void activated(bool active);
  void paint();
  void closeRequested();
  void keyDown(uint32_t key);
  void mainKey(uint32_t key);
  void stylus(uint32_t message, intptr_t point);
  void softKey(uint32_t command);
  void leftSoftKey();
  void timerFired(uint32_t id);
  void playerStateChanged(engine::PlayerState state, engine::RunEnd end);
  void playerSongChanged();

  void openMenu();
  void closeMenu();
  void menuNotification(lists::ListNotification code);
  void menuRowChosen(int32_t row);

  // A game controller's L1 and R1: the entry before or after current, played.
  void stepAndPlay(int32_t direction);
  void seekBy(int32_t deltaMs);
  void blankScreen();
  void toggleShuffle();
  void toggleRepeat();
  void showAbout();
  void openEqualizer();
  // main_window_dialogs.cpp
  void openSettings();
  void openSleepMode();
  void openSkinSelector();
  // Timer 2: one minute less, and the sleep action once none is left.
  void sleepMinuteTick();
  void showPosition();
  // The start shows the current entry at the place it was left, loaded and
  // sought, so the first Play continues there.
  void showResumePlace();
  // Writes resume.dat with what the Player's entry has been heard up to.
  void saveResumePlace();
  // The current entry's album art into the face buffer, and the art boxes
  // onto the screen; nothing for an empty playlist.
  // Asks the art worker for the current entry's picture; artReady draws it.
  void showAlbumArt();
  void artReady();
  // Switches the title texts between tags and file names, and shows them.
  void setTitlesFromTags(bool on);
  // Whether Previous and Next start the new entry at once while playing.
  bool stepsStartAtOnce() const;
  // A message box owned by owner (a window over the main one, or the main
  // window itself); returns once it is closed.
  void showMessageOver(platform::Window owner, skin::MessageKind kind, std::u16string_view text);

  MainWindowSetup setup_;
  platform::Window window_ = platform::kNoWindow;
  StateFolders folders_;

  std::unique_ptr<engine::Player> player_;
  std::unique_ptr<platform::MessageSink> playerSink_;  // the Player posts through it
  AppSettings settings_;
  // Stored files that were there but could not be read at start (or when the
  // equalizer opened): left as they are for the rest of the run.
  bool keepSettingsFile_ = false;
  bool keepPlaylistFile_ = false;
  bool keepPresetFile_ = false;
  bool closeHandled_ = false;  // the files were saved (or kept) for this exit
  skin::Skin skin_;
  face::Face face_{skin_, *this};
  ResumeKeeper resume_;  // before playlist_, which refers to it
  std::unique_ptr<PlaylistControl> playlist_;
  // The options file beside config.dat, read at start-up and written at exit.
  OptionsFile options_;
  bool titlesFromTags_ = false;
  // Exists while titles come from tags; its worker posts kMsgTitlesRead.
  std::unique_ptr<face::TrackTagCache> tagCache_;
  // Decodes album art off this thread; started by the first picture asked for.
  std::unique_ptr<art::ArtLoader> artLoader_;

  engine::PlayerState playerState_ = engine::PlayerState::Stopped;
  bool active_ = false;  // repaints are asked for only while the window is active
  bool screenBlanked_ = false;
  int32_t albumArtShows_ = 0;
  std::u16string albumArtFile_;

  lists::ListModel menu_;
  lists::MenuPanel menuPanel_;
  bool menuOpen_ = false;

  dialogs::SleepMode sleepMode_;
  // Made with the window object, before the browser that keeps its link.
  std::unique_ptr<SettingsLink> settingsLink_;
  std::unique_ptr<SleepLink> sleepLink_;
  std::unique_ptr<SkinSelectorLink> skinSelectorLink_;
  skin_selector::SkinSelector skinSelector_;  // its host is the link above
  std::unique_ptr<BrowserLink> browserLink_;
  lists::MediaBrowser browser_;

  // Guards laterFiles_: written by openLater on any thread, taken on the
  // user-interface thread when kMsgOpenFiles arrives.
  std::mutex laterLock_;
  std::vector<std::u16string> laterFiles_;
  std::unique_ptr<MediaControls> mediaControls_;  // last: it reads all the above
};

}  // namespace qv::app
