// The whole program over a copy of the assembled program folder: the real
// executable started twice (single instance, exit on the system's close
// request), and a session driven through the platform's input path with
// SDL's disk audio driver, from the first face to the Exit soft key.

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/playlist/playlist_file.h"
#include "app/playlist/resume_file.h"
#include "app/settings/settings_file.h"
#include "lists/editor_menus.h"
#include "lists/list_window.h"
#include "lists/menu_panel.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/wav_writer.h"
#include "platform/graphics/colour.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/single_instance.h"
#include "skin/skin_model.h"
#include "sources/standard_sources.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/headless_ui.h"
#include "support/plain_ov_read.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/utf.h"

extern char** environ;

using namespace qv;
namespace fs = std::filesystem;
using test::listening;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kDemo = "demo/Quorvane - Morning Strum.ogg";
const std::string kSecond = "demo/Quorvane - Second Strum.ogg";

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uintmax_t fileSize(const std::string& path) {
  std::error_code error;
  const uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// A program folder of its own: the executable, the skins and the demo song
// (twice, under two names), with a playlist of the two.
// A copy of the program folder, and a private runtime folder that the test
// and the players it starts use while the copy lives (so no run meets the
// real one's single-instance socket).
class ProgramFolder {
 public:
  ProgramFolder() {
    if (!folder_.created() || !runtime_.created()) return;
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    runtimeSet_ = true;
    const fs::path from(test::programDir());
    std::error_code error;
    fs::copy_file(from / "quorvane", path() + "quorvane", error);
    fs::copy(from / "skins", path() + "skins", fs::copy_options::recursive, error);
    fs::create_directories(path() + "demo", error);
    fs::copy_file(from / kDemo, path() + kDemo, error);
    fs::copy_file(from / kDemo, path() + kSecond, error);
    entries_ = {util::fromUtf8(path() + kDemo), util::fromUtf8(path() + kSecond)};
    app::savePlaylist(folder_.path16(), app::Playlist(entries_, 0));
    ready_ = !error && fs::exists(path() + "skins/default-240-320.sk2");
  }
  ~ProgramFolder() {
    if (!runtimeSet_) return;
    if (savedRuntime_)
      setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  bool ready() const { return ready_; }
  const std::string& path() const { return folder_.path(); }
  std::u16string path16() const { return folder_.path16(); }
  const std::vector<std::u16string>& entries() const { return entries_; }

 private:
  test::TempFolder folder_;
  test::TempFolder runtime_;
  std::optional<std::string> savedRuntime_;
  bool runtimeSet_ = false;
  std::vector<std::u16string> entries_;
  bool ready_ = false;
};

// The exit code of a child that could not take the user id it was given.
constexpr int kCannotChangeUser = 120;

// The executable run as a child with some variables of its environment set
// (in place of any the test's own environment has), under another user id
// when one is given (which needs root).
class Child {
 public:
  Child(const std::string& program, const std::vector<std::string>& settings,
        std::optional<uid_t> user = std::nullopt) {
    std::vector<std::string> env;
    const auto setHere = [&settings](std::string_view variable) {
      for (const std::string& s : settings)
        if (variable.substr(0, variable.find('=') + 1) == s.substr(0, s.find('=') + 1)) return true;
      return false;
    };
    for (char** e = environ; *e; ++e)
      if (!setHere(*e)) env.emplace_back(*e);
    for (const std::string& s : settings) env.push_back(s);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    if (!user) {
      if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {  // only system calls until exec
      if (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0)
        _exit(kCannotChangeUser);
      execve(program.c_str(), argv, envp.data());
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0 && !code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int number) { ::kill(pid_, number); }
  // The exit code once the child ended within ms (-1 for a signal); none before.
  std::optional<int> waitExit(int ms, const std::function<void()>& meanwhile = {}) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!code_ && Clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_)
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      else if (meanwhile)
        meanwhile();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return code_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

// Whether a process listens on the abstract UNIX socket of that name.
std::string socketOf(const std::string& folder) {
  return platform::SingleInstance::socketPath(platform::SingleInstance::runtimeFolder(), folder);
}

const std::vector<std::string> kQuietChild = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};

// The settings plus a home folder without a music folder, where a first
// start's browser opens.
std::vector<std::string> withHome(std::vector<std::string> settings, const std::string& home) {
  settings.push_back("HOME=" + home);
  settings.push_back("XDG_CONFIG_HOME=" + home + ".config");
  return settings;
}

// An X server of the test's own (Xvfb), which the test can take away.
class XServer {
 public:
  XServer() {
    int report[2];
    if (::pipe(report) != 0) return;
    const std::string fd = std::to_string(report[1]);
    std::string name = "Xvfb";
    std::vector<std::string> args = {name,      "-displayfd", fd,           "-nolisten", "tcp",
                                     "-screen", "0",          "800x600x24", "-noreset",  "-nolock"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    ::close(report[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(report[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(report[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() { stop(); }
  bool started() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

TEST(ProgramE2e, ASecondStartEndsAtOnceAndTheCloseRequestSavesAndEndsWithZero) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ready());
  const std::vector<uint8_t> playlist = readBytes(folder.path() + "playlist.qpl");

  Child first(folder.path() + "quorvane", withHome(kQuietChild, folder.path()));
  ASSERT_TRUE(first.started());
  const std::string name = socketOf(folder.path());
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!listening(name) && Clock::now() < end && !first.waitExit(0))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(listening(name));

  Child second(folder.path() + "quorvane", kQuietChild);
  EXPECT_EQ(second.waitExit(5000), 0);
  EXPECT_FALSE(first.waitExit(200));  // still running

  // SIGTERM reaches the program as the system's close request.
  first.signal(SIGTERM);
  EXPECT_EQ(first.waitExit(10000), 0);
  EXPECT_EQ(readBytes(folder.path() + "playlist.qpl"), playlist);
  app::AppSettings expected;
  expected.browserFolder = folder.path16();
  EXPECT_EQ(readBytes(folder.path() + "config.dat"), app::encodeSettingsFile(expected));
  // The first run kept the default skin for its screen and deleted the other one.
  EXPECT_TRUE(fs::exists(folder.path() + "skins/default-240-320.sk2"));
  EXPECT_FALSE(fs::exists(folder.path() + "skins/default-480-640.sk2"));
}

// Without a display the player must not run where nobody sees it (and make
// every later start end "to bring it to the front"): it says so and ends.
TEST(ProgramE2e, WithoutADisplayTheStartSaysSoAndEndsWithItsOwnCode) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ready());
  const auto started = Clock::now();
  const test::ToolRun run = test::runCommand(
      "exec env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:1999 SDL_AUDIODRIVER=dummy "
      "timeout -s KILL 10 " +
      folder.path() + "quorvane 2>&1");
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_EQ(run.exitCode, platform::kNoDisplayExitCode) << run.output;
  EXPECT_NE(run.output.find("no display"), std::string::npos) << run.output;
  EXPECT_LT(seconds, 1.0);
}

// Headless, the loop waits on its own queue up to the next timer (the clock's
// minute); in a window, on SDL's wait for X events. Either way the close
// signals must wake it at once and end the program as the close request does.
TEST(ProgramE2e, CloseSignalsEndAPlayerAtOnceHeadlessAndInAWindow) {
  for (const bool windowed : {false, true}) {
    for (int number : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(windowed ? "window, " : "headless, ") + std::to_string(number));
      ProgramFolder folder;
      ASSERT_TRUE(folder.ready());
      std::optional<XServer> server;
      std::vector<std::string> settings = kQuietChild;
      if (windowed) {
        server.emplace();
        ASSERT_TRUE(server->started()) << "Xvfb did not start";
        // SDL's own handlers off: the player's watch alone must see the signal.
        settings = {"DISPLAY=" + server->display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                    "SDL_NO_SIGNAL_HANDLERS=1"};
      }
      Child player(folder.path() + "quorvane", withHome(settings, folder.path()));
      ASSERT_TRUE(player.started());
      const std::string name = socketOf(folder.path());
      const auto end = Clock::now() + std::chrono::seconds(10);
      while (!listening(name) && Clock::now() < end && !player.waitExit(0))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_TRUE(listening(name));
      if (windowed) {
        const std::string shown = "DISPLAY=" + server->display() +
                                  " xdotool search --sync --onlyvisible --name '^Quorvane$'"
                                  " >/dev/null";
        ASSERT_EQ(std::system(shown.c_str()), 0);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));  // settled in its wait
      const auto sent = Clock::now();
      player.signal(number);
      EXPECT_EQ(player.waitExit(10000), 0);
      const auto took = Clock::now() - sent;
      EXPECT_LT(took, std::chrono::milliseconds(400))
          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
      EXPECT_TRUE(fs::exists(folder.path() + "config.dat"));  // written by the close request
    }
  }
}

TEST(ProgramE2e, TheSameFolderRunsOnceForEachUser) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ready());
  // The other user may enter the folder and read what is in it.
  std::error_code error;
  fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add, error);
  ASSERT_FALSE(error);
  const uid_t other = getuid() == 65534 ? 65533 : 65534;
  const auto waitListening = [](const std::string& name, Child& child) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!listening(name) && Clock::now() < end && !child.waitExit(0))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return listening(name);
  };

  Child first(folder.path() + "quorvane", kQuietChild);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(waitListening(socketOf(folder.path()), first));

  Child second(folder.path() + "quorvane", kQuietChild, other);
  ASSERT_TRUE(second.started());
  const bool secondListens =
      waitListening(platform::SingleInstance::socketPath(
                        platform::SingleInstance::fallbackRuntimeFolder(other), folder.path()),
                    second);
  const std::optional<int> secondEnded = second.waitExit(500);
  if (secondEnded == kCannotChangeUser)
    FAIL() << "the second start could not change its user id to " << other
           << ": this case needs root (CAP_SETUID and CAP_SETGID) to run a second user";
  // Both run: the second user's start neither asked the first one nor ended.
  EXPECT_TRUE(secondListens);
  EXPECT_EQ(secondEnded, std::nullopt);
  EXPECT_FALSE(first.waitExit(0));

  first.signal(SIGTERM);
  EXPECT_EQ(first.waitExit(10000), 0);
  second.signal(SIGTERM);
  second.waitExit(10000);
}

// The X server goes away under a playing player: it ends by itself with the
// code for a lost display, after writing the playlist and the settings.
TEST(ProgramE2e, LosingTheDisplayWhilePlayingWritesBothFilesAndEndsWithItsCode) {
  ProgramFolder folder;
  ASSERT_TRUE(folder.ready());
  XServer server;
  ASSERT_TRUE(server.started()) << "Xvfb did not start";
  const std::string audio = folder.path() + "audio.raw";
  Child player(folder.path() + "quorvane",
               withHome({"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11",
                         "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio},
                        folder.path()));
  ASSERT_TRUE(player.started());
  // Right selects the second entry, Down lowers the volume to 95 %, Return plays.
  const std::string keys = "DISPLAY=" + server.display() +
                           " xdotool search --sync --onlyvisible --name '^Quorvane$'"
                           " windowfocus --sync key Right Down Return";
  ASSERT_EQ(std::system(keys.c_str()), 0);
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (fileSize(audio) < 44100 * 4 && Clock::now() < end && !player.waitExit(0))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(fileSize(audio), 44100u * 4) << "the player did not play";
  EXPECT_FALSE(fs::exists(folder.path() + "config.dat"));

  server.stop();
  EXPECT_EQ(player.waitExit(10000), platform::kDisplayLostExitCode);
  EXPECT_EQ(readBytes(folder.path() + "playlist.qpl"),
            app::encodePlaylistFile(app::Playlist(folder.entries(), 1)));
  app::AppSettings expected;
  expected.volume = 95;
  expected.browserFolder = folder.path16();
  EXPECT_EQ(readBytes(folder.path() + "config.dat"), app::encodeSettingsFile(expected));
  // The place in the playing entry too (its start wrote 0).
  const app::ResumeRecord place = app::loadResumeFile(folder.path16());
  EXPECT_EQ(place.playingIndex, 1);
  EXPECT_GT(place.playing.positionMs, 0u);
}

// A session inside this process, so the test can drive it: SDL's disk audio
// driver writes what the Player plays into a file.
class SessionE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ready());
    audioFile_ = folder_.path() + "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", audioFile_.c_str(), 1);
    const auto opening = Clock::now();
    ui_ = std::make_unique<test::HeadlessUi>();
    ASSERT_TRUE(ui_->ok());
    std::printf("[ measure  ] user interface opened in %.1f ms\n",
                std::chrono::duration<double, std::milli>(Clock::now() - opening).count());
  }
  void TearDown() override {
    window_.reset();
    ui_.reset();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }

  bool start() {
    const std::u16string folder = folder_.path16();
    app::MainWindowSetup setup;
    setup.programFolder = folder;
    setup.makePlayer = [folder] {
      return engine::Player::create({platform::makeSdlAudioBackend(),
                                     sources::makeStandardSources({.pluginFolder = folder})});
    };
    window_ = std::make_unique<app::MainWindow>(std::move(setup));
    return window_->create();
  }

  bool pumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end) {
      platform::pumpMessages();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  void press(platform::DeviceKey key) {
    platform::injectKey(key);
    platform::pumpMessages();
  }
  // Face pixels to screen pixels: the window starts below the navigation bar.
  platform::Point screenPoint(double x, double y) const {
    return {static_cast<int>(x), static_cast<int>(y) + platform::navigationBarHeight()};
  }
  void tapFace(int x, int y) {
    platform::injectStylus(platform::StylusPhase::Down, screenPoint(x, y));
    platform::injectStylus(platform::StylusPhase::Up, screenPoint(x, y));
    platform::pumpMessages();
  }
  bool stateBecomes(engine::PlayerState state) {
    return pumpUntil([&] { return window_->playerState() == state; });
  }
  std::u16string text(face::TextSlot slot) const { return window_->tables().text(slot); }
  const skin::WheelLayout wheel() const {
    for (size_t i = 0; i < window_->skin().elementCount(); ++i)
      if (window_->skin().element(i).kind() == skin::ElementKind::Wheel)
        return window_->skin().element(i).wheel();
    return {};
  }

  ProgramFolder folder_;
  std::string audioFile_;
  std::unique_ptr<test::HeadlessUi> ui_;
  std::unique_ptr<app::MainWindow> window_;
};

// Samples that are not silence in the disk driver's file, within [from, to) bytes.
size_t audibleSamples(const std::string& path, size_t from = 0, size_t to = SIZE_MAX) {
  const std::vector<uint8_t> pcm = readBytes(path);
  size_t audible = 0;
  for (size_t i = from & ~size_t{1}; i + 1 < pcm.size() && i + 1 < to; i += 2) {
    const auto v = static_cast<int16_t>(pcm[i] | (pcm[i + 1] << 8));
    audible += std::abs(v) > 300;
  }
  return audible;
}

// 16-bit samples as the disk driver writes them, little-endian.
std::vector<uint8_t> bytesOf(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes;
  for (int16_t s : samples) {
    bytes.push_back(static_cast<uint8_t>(s & 0xFF));
    bytes.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  return bytes;
}

// Where the first 16-bit stereo frame that is not silence starts; npos when
// there is none.
size_t firstSound(const std::vector<uint8_t>& pcm) {
  const auto it = std::find_if(pcm.begin(), pcm.end(), [](uint8_t b) { return b != 0; });
  if (it == pcm.end()) return std::string::npos;
  return static_cast<size_t>(it - pcm.begin()) & ~size_t{3};
}

TEST_F(SessionE2e, ThePlayerRunsFromTheFirstFaceToTheExitSoftKey) {
  platform::SingleInstance::Claim claim = platform::SingleInstance::Claim::Failed;
  auto instance = platform::SingleInstance::claim(folder_.path(), claim);
  ASSERT_EQ(claim, platform::SingleInstance::Claim::First);

  const auto started = Clock::now();
  ASSERT_TRUE(start());
  platform::pumpMessages();
  const platform::Surface& firstScreen = platform::composedScreen();
  const auto painted = Clock::now();
  std::printf("[ measure  ] main window start-up to first paint: %.1f ms\n",
              std::chrono::duration<double, std::milli>(painted - started).count());
  const platform::Window window = window_->window();
  instance->listen([window] { platform::postMessage(window, platform::MsgBringToFront); });

  // The default face: title and artist of the demo song, the volume, many colours.
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Morning Strum");
  EXPECT_EQ(text(face::TextSlot::ArtistText), u"Quorvane");
  EXPECT_EQ(text(face::TextSlot::VolumeText), u"100%");
  std::set<uint16_t> colours;
  for (int y = 0; y < firstScreen.height(); ++y)
    for (int x = 0; x < firstScreen.width(); ++x) colours.insert(firstScreen.row(y)[x]);
  EXPECT_GT(colours.size(), 50u);
  // Below the navigation bar, outside every element, the screen shows the
  // skin's background picture; the elements draw more than that background.
  const skin::Skin& skin = window_->skin();
  const platform::Surface& background = skin.background().surface;
  const auto onElement = [&](int x, int y) {
    for (size_t i = 0; i < skin.elementCount(); ++i) {
      const skin::SkinElement& e = skin.element(i);
      if (e.kind() == skin::ElementKind::Wheel) {
        const skin::WheelLayout w = e.wheel();
        if (std::abs(x - w.centreX) <= w.radius && std::abs(y - w.centreY) <= w.radius) return true;
        continue;
      }
      // Pictures may reach past the rectangle (a slider's thumb, a larger look).
      int reach = 0;
      if (e.kind() == skin::ElementKind::Slider) {
        const skin::SkinBitmap& thumb = e.bitmap(skin::picture::SliderThumb);
        reach = std::max(thumb.width, thumb.height);
      } else {
        for (size_t b = 0; b < e.bitmapCount(); ++b)
          reach =
              std::max({reach, e.bitmap(b).width - e.param(2), e.bitmap(b).height - e.param(3)});
      }
      if (x >= e.param(0) - reach && x < e.param(0) + e.param(2) + reach &&
          y >= e.param(1) - reach && y < e.param(1) + e.param(3) + reach)
        return true;
    }
    return false;
  };
  const int top = platform::navigationBarHeight();
  int outside = 0, notBackground = 0, overBackground = 0;
  for (int y = 0; y < background.height() && y + top < firstScreen.height(); ++y)
    for (int x = 0; x < background.width(); ++x) {
      const bool differs = firstScreen.pixel(x, y + top) != background.pixel(x, y);
      if (onElement(x, y)) {
        overBackground += differs;
      } else {
        ++outside;
        notBackground += differs;
      }
    }
  EXPECT_GT(outside, 1000);
  EXPECT_EQ(notBackground, 0);
  EXPECT_GT(overBackground, 200);
  const std::string shots = test::buildDir();
  EXPECT_TRUE(platform::saveScreenPng(shots + "/e2e-first-face.png"));

  // The action key plays the current entry into the disk driver's file: after
  // the device's leading silence, its first second as a plain decode has it.
  press(platform::DeviceKey::Return);
  ASSERT_TRUE(stateBecomes(engine::PlayerState::Playing));
  const test::PlainOggDecode demo = test::plainOvRead(folder_.path() + kDemo);
  ASSERT_TRUE(demo.opened);
  ASSERT_EQ(demo.channels, 2);
  ASSERT_EQ(demo.rate, 44100);
  const std::vector<uint8_t> song = bytesOf(demo.samples);
  const size_t oneSecond = 44100 * 4, songStart = firstSound(song);
  ASSERT_LE(songStart + oneSecond, song.size());
  std::vector<uint8_t> played;
  size_t playedStart = std::string::npos;
  EXPECT_TRUE(pumpUntil([&] {
    played = readBytes(audioFile_);
    playedStart = firstSound(played);
    return playedStart != std::string::npos && played.size() >= playedStart + oneSecond;
  }));
  ASSERT_NE(playedStart, std::string::npos) << "nothing but silence reached the file";
  ASSERT_GE(played.size(), playedStart + oneSecond);
  const auto songFrom = song.begin() + static_cast<std::ptrdiff_t>(songStart);
  const auto differs = std::mismatch(songFrom, songFrom + oneSecond,
                                     played.begin() + static_cast<std::ptrdiff_t>(playedStart));
  EXPECT_EQ(differs.first - songFrom, static_cast<std::ptrdiff_t>(oneSecond))
      << "the file's bytes differ from the song's at this offset of its sound";
  // Timer 1 (on the test's clock) shows how far it got.
  platform::advanceTime(ui_->clock(), 1000);
  EXPECT_GT(window_->tables().sliderValue(face::SliderValue::ProgressValue), 0.0);
  EXPECT_NE(text(face::TextSlot::RemainingText), u"00:00");

  // Right and Left move the current entry; the playing one goes on.
  press(platform::DeviceKey::Right);
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Second Strum");
  press(platform::DeviceKey::Left);
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Morning Strum");

  // Up and Down change the volume and its text.
  press(platform::DeviceKey::Down);
  press(platform::DeviceKey::Down);
  EXPECT_EQ(text(face::TextSlot::VolumeText), u"90%");
  press(platform::DeviceKey::Up);
  EXPECT_EQ(window_->settings().volume, 95);
  EXPECT_EQ(text(face::TextSlot::VolumeText), u"95%");

  // A tap on the wheel's centre pauses, another one plays on.
  const skin::WheelLayout w = wheel();
  ASSERT_GT(w.radius, 0);
  tapFace(w.centreX, w.centreY);
  ASSERT_TRUE(stateBecomes(engine::PlayerState::Paused));
  // The paused device goes on writing, but only silence (after what SDL had
  // mixed already, well under a quarter of a second).
  const uintmax_t pausedAt = fileSize(audioFile_);
  pumpUntil([] { return false; }, 800);
  const uintmax_t pausedEnd = fileSize(audioFile_);
  EXPECT_EQ(audibleSamples(audioFile_, pausedAt + 44100, pausedEnd), 0u);
  tapFace(w.centreX, w.centreY);
  ASSERT_TRUE(stateBecomes(engine::PlayerState::Playing));
  EXPECT_TRUE(pumpUntil([&] { return audibleSamples(audioFile_, pausedEnd) > 1000; }));

  // Turning the ring above the centre anticlockwise by about a radian lowers
  // the volume by about ten points.
  const double r = (w.centreRadius + w.radius) / 2.0;
  const auto ringPoint = [&](double angle) {  // face pixels
    return platform::Point{static_cast<int>(w.centreX + r * std::cos(angle)),
                           static_cast<int>(w.centreY + r * std::sin(angle))};
  };
  const auto angleOf = [&](platform::Point p) {
    return std::atan2(p.y - w.centreY, p.x - w.centreX);
  };
  const double from = -M_PI / 2;
  const platform::Point grab = ringPoint(from), last = ringPoint(from - 1.0);
  platform::injectStylus(platform::StylusPhase::Down, screenPoint(grab.x, grab.y));
  for (int step = 1; step <= 20; ++step) {
    const platform::Point p = ringPoint(from - step * 0.05);
    platform::injectStylus(platform::StylusPhase::Move, screenPoint(p.x, p.y));
  }
  platform::injectStylus(platform::StylusPhase::Up, screenPoint(last.x, last.y));
  platform::pumpMessages();
  EXPECT_EQ(window_->settings().volume,
            static_cast<int32_t>((angleOf(last) - angleOf(grab)) * 10 + 95));
  EXPECT_LT(window_->settings().volume, 95);
  EXPECT_EQ(text(face::TextSlot::VolumeText),
            u"" + util::fromUtf8(std::to_string(window_->settings().volume)) + u"%");
  const int32_t volume = window_->settings().volume;

  // A second start, while this one runs minimized, brings it to the front and ends with 0.
  platform::showWindow(window_->window(), platform::ShowCommand::Minimize);
  ASSERT_NE(platform::activeWindow(), window_->window());
  Child second(folder_.path() + "quorvane", kQuietChild);
  EXPECT_EQ(second.waitExit(5000, [] { platform::pumpMessages(); }), 0);
  EXPECT_TRUE(pumpUntil([&] { return platform::activeWindow() == window_->window(); }));
  EXPECT_TRUE(platform::saveScreenPng(shots + "/e2e-playing-face.png"));

  // The right soft key (F2) opens the menu over the face and closes it again.
  const platform::Surface beforeMenu = platform::composedScreen();
  press(platform::DeviceKey::F2);
  EXPECT_TRUE(window_->menuOpen());
  press(platform::DeviceKey::Down);
  EXPECT_TRUE(platform::saveScreenPng(shots + "/e2e-menu.png"));
  {
    // The panel in its frame of the selection colour, the selected row lit,
    // the face around it as it was.
    const platform::Surface& menuScreen = platform::composedScreen();
    const platform::Rect panel = lists::MenuPanel(window_->skin()).rect();
    const int row = window_->skin().listMetric(skin::metric::RowHeight);
    const auto listPixel = [&](size_t index) {
      return platform::unpack565(
          platform::pack565(platform::colourFromValue(window_->skin().listColour(index))));
    };
    const int mid = top + panel.top + panel.height() / 2;
    EXPECT_EQ(menuScreen.pixel(panel.left - 1, mid), listPixel(skin::colour::SelectedFill));
    EXPECT_EQ(menuScreen.pixel(panel.right, mid), listPixel(skin::colour::SelectedFill));
    const int selectedRow = window_->menu().selected;
    EXPECT_GE(selectedRow, 0);
    EXPECT_EQ(menuScreen.pixel(panel.left + panel.width() / 2,
                               top + panel.top + selectedRow * row + row / 2),
              listPixel(skin::colour::SelectedFill));
    EXPECT_NE(menuScreen.pixel(panel.left + panel.width() / 2,
                               top + panel.top + (selectedRow + 1) * row + row / 2),
              listPixel(skin::colour::SelectedFill));
    for (const platform::Point p : {platform::Point{0, top}, platform::Point{panel.left - 5, mid}})
      EXPECT_EQ(menuScreen.pixel(p.x, p.y), beforeMenu.pixel(p.x, p.y));
  }
  press(platform::DeviceKey::F2);
  EXPECT_FALSE(window_->menuOpen());
  // A tap on the third row of the panel, "Shuffle", switches shuffle on.
  press(platform::DeviceKey::F2);
  const platform::Rect panel = lists::MenuPanel(window_->skin()).rect();
  const int row = window_->skin().listMetric(skin::metric::RowHeight);
  tapFace(panel.left + 60, panel.top + 2 * row + row / 2);
  EXPECT_FALSE(window_->menuOpen());
  EXPECT_TRUE(window_->tables().indicator(face::Indicator::ShuffleOn));
  EXPECT_TRUE(window_->menu().items[2].checked);

  // The Exit soft key (F1) writes both files and ends the loop with 0.
  platform::injectKey(platform::DeviceKey::F1);
  EXPECT_EQ(platform::runMessageLoop(), 0);
  EXPECT_FALSE(platform::isWindow(window_->window()));
  EXPECT_EQ(readBytes(folder_.path() + "playlist.qpl"),
            app::encodePlaylistFile(app::Playlist(folder_.entries(), 0)));
  app::AppSettings expected;
  expected.volume = volume;
  EXPECT_EQ(readBytes(folder_.path() + "config.dat"), app::encodeSettingsFile(expected));
}

// The playlist editor through the platform's input path: the first entry is
// moved after the second, and the Exit soft key writes the edited order with
// the selected entry still on its song.
TEST_F(SessionE2e, AnEntryMovedInThePlaylistEditorIsSavedInItsNewPlaceAtExit) {
  ASSERT_TRUE(start());
  platform::pumpMessages();
  press(platform::DeviceKey::F2);  // the menu; its first row is "Media browser"
  press(platform::DeviceKey::Down);
  press(platform::DeviceKey::Return);
  ASSERT_NE(lists::listWindow(), platform::kNoWindow);
  press(platform::DeviceKey::F2);  // "Playlist"
  const lists::BrowserState& state = window_->browser().state();
  ASSERT_TRUE(state.editorView);
  ASSERT_EQ(window_->browser().editorState().rows.count(), 2);

  press(platform::DeviceKey::Down);  // the first entry
  press(platform::DeviceKey::Return);
  for (int i = 0; i <= lists::entry_menu::MoveTo; ++i) press(platform::DeviceKey::Down);
  press(platform::DeviceKey::Return);  // "Move to"
  EXPECT_EQ(window_->browser().editorState().moveSource, 0);
  press(platform::DeviceKey::Down);  // the second entry
  press(platform::DeviceKey::Return);
  for (int i = 0; i <= lists::move_menu::After; ++i) press(platform::DeviceKey::Down);
  press(platform::DeviceKey::Return);  // "After this item"
  EXPECT_EQ(window_->browser().editorState().rows.items[0].text, u"Quorvane - Second Strum.ogg");
  EXPECT_EQ(window_->browser().editorState().rows.items[1].text, u"Quorvane - Morning Strum.ogg");

  press(platform::DeviceKey::Escape);  // back to the player
  EXPECT_EQ(lists::listWindow(), platform::kNoWindow);
  EXPECT_EQ(text(face::TextSlot::TitleText), u"Morning Strum");
  platform::injectKey(platform::DeviceKey::F1);  // Exit
  EXPECT_EQ(platform::runMessageLoop(), 0);
  const std::vector<std::u16string> moved = {folder_.entries()[1], folder_.entries()[0]};
  EXPECT_EQ(readBytes(folder_.path() + "playlist.qpl"),
            app::encodePlaylistFile(app::Playlist(moved, 1)));
}

// A song of noise that never repeats, 16-bit stereo at 44100 Hz with no zero
// sample, so any second of it is found at one place only.
constexpr uint32_t kNoiseFrameBytes = 4;
constexpr uint32_t kNoiseBytesPerSecond = 44100 * kNoiseFrameBytes;
void writeNoiseSong(const std::string& path, uint32_t seconds) {
  const platform::PcmFormat format = platform::makePcmFormat(2, 44100, 16);
  platform::WavFileWriter writer;
  writer.open(path, format);
  std::vector<int16_t> samples;
  uint32_t x = 37;
  for (uint32_t i = 0; i < seconds * 44100 * 2; ++i) {
    x = x * 1664525u + 1013904223u;
    const auto v = static_cast<int16_t>(static_cast<int32_t>((x >> 16) % 16000) - 8000);
    samples.push_back(v == 0 ? 1 : v);
  }
  const std::vector<uint8_t> bytes = bytesOf(samples);
  writer.write(format, bytes.data(), static_cast<uint32_t>(bytes.size()));
  writer.close();
}

// The PCM the decode tool plays of a song: its output file's data chunk.
std::vector<uint8_t> decodedPcm(const std::string& song, const std::string& out) {
  if (test::runProgram("quorvane-decode", "'" + song + "' '" + out + "'").exitCode != 0) return {};
  const std::vector<uint8_t> wav = readBytes(out);
  const std::string_view text(reinterpret_cast<const char*>(wav.data()), wav.size());
  const size_t data = text.find("data");
  return data == std::string_view::npos || data + 8 > wav.size()
             ? std::vector<uint8_t>{}
             : std::vector<uint8_t>(wav.begin() + static_cast<std::ptrdiff_t>(data + 8), wav.end());
}

// Where in song the length bytes of played from start are, in whole frames; none when nowhere.
std::optional<size_t> placeInSong(const std::vector<uint8_t>& song,
                                  const std::vector<uint8_t>& played, size_t start, size_t length) {
  if (start + length > played.size() || length > song.size()) return std::nullopt;
  for (size_t at = 0; at + length <= song.size(); at += kNoiseFrameBytes)
    if (std::equal(played.begin() + static_cast<std::ptrdiff_t>(start),
                   played.begin() + static_cast<std::ptrdiff_t>(start + length),
                   song.begin() + static_cast<std::ptrdiff_t>(at)))
      return at;
  return std::nullopt;
}

class ResumeE2e : public SessionE2e {
 protected:
  void SetUp() override {
    SessionE2e::SetUp();
    song_ = folder_.path() + "Noise - Thirty Seconds.wav";
    writeNoiseSong(song_, 30);
    app::savePlaylist(folder_.path16(), app::Playlist({util::fromUtf8(song_)}, 0));
    decoded_ = decodedPcm(song_, folder_.path() + "decoded.wav");
    ASSERT_EQ(decoded_.size(), 30u * kNoiseBytesPerSecond) << "the decode tool did not play it";
  }

  // Return plays; where in the song the first played second of sound comes
  // from, in milliseconds.
  std::optional<double> playedFromMs() {
    std::filesystem::remove(audioFile_);
    press(platform::DeviceKey::Return);
    if (!stateBecomes(engine::PlayerState::Playing)) return std::nullopt;
    std::vector<uint8_t> played;
    size_t start = std::string::npos;
    pumpUntil([&] {
      played = readBytes(audioFile_);
      start = firstSound(played);
      return start != std::string::npos && played.size() >= start + kNoiseBytesPerSecond;
    });
    return placeMs(played, start);
  }

  // The same for a player in a process of its own whose sound goes to file.
  std::optional<double> childPlayedFromMs(const std::string& file) {
    std::vector<uint8_t> played;
    size_t start = std::string::npos;
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      played = readBytes(file);
      start = firstSound(played);
      if (start != std::string::npos && played.size() >= start + kNoiseBytesPerSecond) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return placeMs(played, start);
  }

  // Where in the decode tool's PCM the second of played from start is, in ms.
  std::optional<double> placeMs(const std::vector<uint8_t>& played, size_t start) const {
    if (start == std::string::npos) return std::nullopt;
    const std::optional<size_t> at = placeInSong(decoded_, played, start, kNoiseBytesPerSecond);
    if (!at) return std::nullopt;
    std::printf("[ measure  ] the sound continued from %.1f ms of the song\n",
                *at * 1000.0 / kNoiseBytesPerSecond);
    return *at * 1000.0 / kNoiseBytesPerSecond;
  }

  std::string song_;
  std::vector<uint8_t> decoded_;
};

TEST_F(ResumeE2e, PlayedEightSecondsThenExitTheNextStartContinuesThere) {
  ASSERT_TRUE(start());
  platform::pumpMessages();
  press(platform::DeviceKey::Return);
  ASSERT_TRUE(stateBecomes(engine::PlayerState::Playing));
  ASSERT_TRUE(pumpUntil([&] { return window_->player()->position() >= 8000; }, 15000));
  platform::injectKey(platform::DeviceKey::F1);  // Exit
  EXPECT_EQ(platform::runMessageLoop(), 0);
  window_.reset();

  ASSERT_TRUE(start());
  platform::pumpMessages();
  EXPECT_EQ(text(face::TextSlot::ElapsedText), u"00:08");
  EXPECT_NEAR(window_->tables().sliderValue(face::SliderValue::ProgressValue), 8.0 / 30, 0.01);
  EXPECT_FALSE(pumpUntil([&] { return window_->playerState() != engine::PlayerState::Stopped; },
                         300));  // Play is the listener's to press
  const std::optional<double> from = playedFromMs();
  ASSERT_TRUE(from) << "the played sound is nowhere in the decode tool's PCM";
  EXPECT_GE(*from, 7000);
  EXPECT_LE(*from, 9500);
}

// The program itself, under an X server of the test's own, with its sound
// going to a file through SDL's disk driver; keys reach it through xdotool.
class ProgramUnderX {
 public:
  ProgramUnderX(const std::string& folder, const std::string& audio)
      : audio_(audio),
        player_(folder + "quorvane", {"DISPLAY=" + server_.display(), "SDL_VIDEODRIVER=x11",
                                      "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + audio}) {}
  bool started() const { return server_.started() && player_.started(); }
  bool keys(const std::string& names) {
    const std::string command = "DISPLAY=" + server_.display() +
                                " xdotool search --sync --onlyvisible --name '^Quorvane$'"
                                " windowfocus --sync key " +
                                names;
    return std::system(command.c_str()) == 0;
  }
  // Whether ms of sound (after the device's leading silence) reached the file.
  bool soundFor(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms + 10000);
    size_t start = std::string::npos;
    while (Clock::now() < end && !player_.waitExit(0)) {
      if (start == std::string::npos) start = firstSound(readBytes(audio_));
      if (start != std::string::npos &&
          fileSize(audio_) >= start + uintmax_t{kNoiseBytesPerSecond} * ms / 1000)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  Child& child() { return player_; }

 private:
  std::string audio_;
  XServer server_;
  Child player_;
};

// Both runs are the executable: 8 s played, the Exit soft key, a new start
// and Play. What the second run plays is found in the decode tool's PCM.
TEST_F(ResumeE2e, TheProgramExitedAfterEightSecondsContinuesThereWhenStartedAgain) {
  {
    ProgramUnderX first(folder_.path(), folder_.path() + "first.raw");
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.keys("Return"));
    ASSERT_TRUE(first.soundFor(8000)) << "the player did not play";
    ASSERT_TRUE(first.keys("F1"));  // Exit
    EXPECT_EQ(first.child().waitExit(10000), 0);
  }
  const std::string audio = folder_.path() + "second.raw";
  ProgramUnderX second(folder_.path(), audio);
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(second.keys("Return"));
  const std::optional<double> from = childPlayedFromMs(audio);
  ASSERT_TRUE(from) << "the played sound is nowhere in the decode tool's PCM";
  EXPECT_GE(*from, 7000);
  EXPECT_LE(*from, 9500);
  second.child().signal(SIGTERM);
  EXPECT_EQ(second.child().waitExit(10000), 0);
}

// The program ended from outside while playing: SIGTERM is the close request
// and writes the place; after SIGKILL the place written while playing is left.
TEST_F(ResumeE2e, EndedFromOutsideTheNextStartContinuesNoEarlierThanItsLastPlace) {
  struct Case {
    int signal;
    int playedSeconds;
    double atLeastMs;
  };
  const Case cases[] = {{SIGKILL, 13, 2000}, {SIGTERM, 5, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signal);
    std::filesystem::remove(folder_.path() + "resume.dat");
    XServer server;
    ASSERT_TRUE(server.started()) << "Xvfb did not start";
    const std::string audio = folder_.path() + "child.raw";
    std::filesystem::remove(audio);
    Child player(folder_.path() + "quorvane",
                 {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
                  "SDL_DISKAUDIOFILE=" + audio});
    ASSERT_TRUE(player.started());
    const std::string keys = "DISPLAY=" + server.display() +
                             " xdotool search --sync --onlyvisible --name '^Quorvane$'"
                             " windowfocus --sync key Return";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    const uintmax_t wanted = uintmax_t{kNoiseBytesPerSecond} * c.playedSeconds;
    const auto end = Clock::now() + std::chrono::seconds(c.playedSeconds + 10);
    while (fileSize(audio) < wanted && Clock::now() < end && !player.waitExit(0))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(fileSize(audio), wanted) << "the player did not play";
    player.signal(c.signal);
    ASSERT_TRUE(player.waitExit(10000));
    // No later than what reached the device's file (its leading silence too).
    const double playedMs = fileSize(audio) * 1000.0 / kNoiseBytesPerSecond;

    ASSERT_TRUE(start());
    platform::pumpMessages();
    EXPECT_GE(window_->player()->position(), c.atLeastMs);
    const std::optional<double> from = playedFromMs();
    ASSERT_TRUE(from) << "the played sound is nowhere in the decode tool's PCM";
    EXPECT_GE(*from, c.atLeastMs);
    EXPECT_LE(*from, playedMs);
    window_.reset();
  }
}

}  // namespace
