// The desktop's media controls over a session bus of the test's own: a real
// dbus-daemon, the D-Bus tools dbus-send and dbus-monitor as the client, and
// the player itself (in this process, headless, or the executable).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/main_window.h"
#include "app/playlist/playlist_file.h"
#include "app/settings/settings_file.h"
#include "platform/audio/audio_device.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/single_instance.h"
#include "sources/standard_sources.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/headless_ui.h"
#include "support/jpeg_builder.h"
#include "support/temp_folder.h"
#include "util/utf.h"

extern char** environ;

using namespace qv;
namespace fs = std::filesystem;
using test::exitOf;
using test::listening;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kName = "org.mpris.MediaPlayer2.quorvane";
const std::string kPlayer = "org.mpris.MediaPlayer2.Player";
const std::string kDemo = "demo/Quorvane - Morning Strum.ogg";
// The second entry's name is not UTF-8: a lone 0xFF byte.
const std::string kNotUtf8 = "demo/Quorvane - Second\xFF Strum.ogg";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Spawns args with stdout and stderr into outFd (-1: inherited), with the
// environment plus extra settings.
pid_t spawn(const std::vector<std::string>& args, int outFd,
            const std::vector<std::string>& extraEnv = {}) {
  std::vector<std::string> strings(args);
  std::vector<char*> argv;
  for (std::string& a : strings) argv.push_back(a.data());
  argv.push_back(nullptr);
  // A setting in extraEnv replaces the inherited one (getenv finds the first).
  const auto overridden = [&extraEnv](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& extra : extraEnv)
      if (extra.starts_with(name)) return true;
    return false;
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!overridden(*e)) env.emplace_back(*e);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outFd, 2);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// A session bus of the test's own; stop() takes it away.
class SessionBus {
 public:
  SessionBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ =
        spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address"}, out[1]);
    ::close(out[1]);
    char c = 0;
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    ::close(out[0]);
  }
  ~SessionBus() { stop(); }
  bool started() const { return !address_.empty(); }
  const std::string& address() const { return address_; }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A program folder: the executable, the skins and the demo song under two
// names, the second not UTF-8, with a playlist of the two.
class ProgramFolder {
 public:
  ProgramFolder() {
    const fs::path from(test::programDir());
    std::error_code error;
    fs::copy_file(from / "quorvane", path() + "quorvane", error);
    fs::copy(from / "skins", path() + "skins", fs::copy_options::recursive, error);
    fs::create_directories(path() + "demo", error);
    fs::copy_file(from / kDemo, path() + kDemo, error);
    fs::copy_file(from / kDemo, path() + kNotUtf8, error);
    const std::vector<uint8_t> art = test::solidJpeg(8, 8, {10, 200, 30});
    std::ofstream(path() + "demo/Folder.jpg", std::ios::binary)
        .write(reinterpret_cast<const char*>(art.data()), static_cast<std::streamsize>(art.size()));
    entries_ = {util::fromUtf8(path() + kDemo), util::fromUtf8(path() + kNotUtf8)};
    app::savePlaylist(folder_.path16(), app::Playlist(entries_, 0));
    ready_ = folder_.created() && !error && fs::exists(path() + kNotUtf8);
  }
  bool ready() const { return ready_; }
  const std::string& path() const { return folder_.path(); }
  std::u16string path16() const { return folder_.path16(); }
  const std::vector<std::u16string>& entries() const { return entries_; }

 private:
  test::TempFolder folder_;
  std::vector<std::u16string> entries_;
  bool ready_ = false;
};

class MediaControlsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.ready());
    ASSERT_TRUE(bus_.started()) << "dbus-daemon did not start";
  }

  // A D-Bus client run to its end; meanwhile `pump` runs (the player in this
  // process must answer). Its output, or none when it failed or hung.
  std::optional<std::string> client(std::vector<std::string> args,
                                    const std::function<void()>& pump) {
    args.insert(args.begin(), {"dbus-send", "--bus=" + bus_.address(), "--print-reply"});
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = spawn(args, out[1]);
    ::close(out[1]);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string text;
    int status = -1;
    const auto end = Clock::now() + std::chrono::seconds(10);
    bool ended = pid <= 0;
    while (!ended && Clock::now() < end) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) > 0;) text.append(buffer, n);
      ended = ::waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) {
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof(buffer))) > 0;) text.append(buffer, n);
    ::close(out[0]);
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
  }
  std::optional<std::string> call(const std::string& method, const std::function<void()>& pump,
                                  std::vector<std::string> args = {}) {
    args.insert(args.begin(), {std::string("--dest=") + kName, "/org/mpris/MediaPlayer2",
                               kPlayer + "." + method});
    return client(args, pump);
  }
  std::optional<std::string> get(const std::string& interface, const std::string& property,
                                 const std::function<void()>& pump) {
    return client(
        {std::string("--dest=") + kName, "/org/mpris/MediaPlayer2",
         "org.freedesktop.DBus.Properties.Get", "string:" + interface, "string:" + property},
        pump);
  }
  // Whether the player took its name within 10 s.
  bool nameTaken(const std::function<void()>& pump) {
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
      const std::optional<std::string> reply =
          client({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                  "org.freedesktop.DBus.NameHasOwner", std::string("string:") + kName},
                 pump);
      if (reply && reply->find("boolean true") != std::string::npos) return true;
      if (pump) pump();
    }
    return false;
  }

  ProgramFolder folder_;
  SessionBus bus_;
};

// The player in this process, headless, so the test sees its face.
class InProcessPlayer {
 public:
  InProcessPlayer(const std::u16string& folder, const std::string& busAddress) {
    setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ui_ = std::make_unique<test::HeadlessUi>();
    app::MainWindowSetup setup;
    setup.programFolder = folder;
    setup.mediaControls = true;
    setup.makePlayer = [folder] {
      return engine::Player::create({platform::makeSdlAudioBackend(),
                                     sources::makeStandardSources({.pluginFolder = folder})});
    };
    window_ = std::make_unique<app::MainWindow>(std::move(setup));
    created_ = ui_->ok() && window_->create();
  }
  ~InProcessPlayer() {
    window_.reset();
    ui_.reset();
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("SDL_AUDIODRIVER");
  }
  bool created() const { return created_; }
  app::MainWindow& window() { return *window_; }
  test::HeadlessUi& ui() { return *ui_; }
  std::function<void()> pump() {
    return [] { platform::pumpMessages(); };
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
  std::u16string text(face::TextSlot slot) const { return window_->tables().text(slot); }

 private:
  std::unique_ptr<test::HeadlessUi> ui_;
  std::unique_ptr<app::MainWindow> window_;
  bool created_ = false;
};

TEST_F(MediaControlsE2e, TheBusDrivesThePlayerAndReadsWhatTheFaceShows) {
  InProcessPlayer player(folder_.path16(), bus_.address());
  ASSERT_TRUE(player.created());
  const auto pump = player.pump();
  ASSERT_TRUE(nameTaken(pump));
  const std::string monitorFile = folder_.path() + "monitor.txt";
  const int monitorFd = ::open(monitorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(monitorFd, 0);
  const pid_t monitor = spawn(
      {"dbus-monitor", "--address", bus_.address(), "type='signal',path='/org/mpris/MediaPlayer2'"},
      monitorFd);
  ::close(monitorFd);
  ASSERT_GT(monitor, 0);
  const auto stopMonitor = [monitor] {
    ::kill(monitor, SIGTERM);
    ::waitpid(monitor, nullptr, 0);
  };
  // dbus-monitor is listening once it printed its own NameAcquired.
  EXPECT_TRUE(player.pumpUntil(
      [&] { return readText(monitorFile).find("NameAcquired") != std::string::npos; }));

  const std::optional<std::string> identity = get("org.mpris.MediaPlayer2", "Identity", pump);
  ASSERT_TRUE(identity);
  EXPECT_NE(identity->find("string \"Quorvane\""), std::string::npos) << *identity;

  // The art boxes show the folder's picture once the album art timer ran.
  platform::advanceTime(player.ui().clock(), 2000);
  // The picture is decoded on a worker; its message arrives through the pump.
  player.pumpUntil([&] { return player.window().albumArtShows() >= 1; });
  ASSERT_EQ(player.window().albumArtShows(), 1);

  // PlayPause plays the selected entry; the bus reads Playing, the title and its file.
  ASSERT_TRUE(call("PlayPause", pump));
  ASSERT_TRUE(player.pumpUntil(
      [&] { return player.window().playerState() == engine::PlayerState::Playing; }));
  std::optional<std::string> status = get(kPlayer, "PlaybackStatus", pump);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("string \"Playing\""), std::string::npos) << *status;
  std::optional<std::string> metadata = get(kPlayer, "Metadata", pump);
  ASSERT_TRUE(metadata);
  EXPECT_NE(metadata->find("string \"Morning Strum\""), std::string::npos) << *metadata;
  EXPECT_NE(metadata->find("string \"Quorvane\""), std::string::npos) << *metadata;
  EXPECT_NE(
      metadata->find("\"file://" + folder_.path() + "demo/Quorvane%20-%20Morning%20Strum.ogg\""),
      std::string::npos)
      << *metadata;
  EXPECT_NE(metadata->find("mpris:length"), std::string::npos) << *metadata;
  EXPECT_NE(metadata->find("\"file://" + folder_.path() + "demo/Folder.jpg\""), std::string::npos)
      << *metadata;

  // Seek moves the position on by about 3 s, and Seeked says where to.
  const int32_t before = player.window().player()->position();
  ASSERT_TRUE(call("Seek", pump, {"int64:3000000"}));
  EXPECT_GE(player.window().player()->position(), before + 2900);
  const std::optional<std::string> position = get(kPlayer, "Position", pump);
  ASSERT_TRUE(position);
  const size_t at = position->find("int64 ");
  ASSERT_NE(at, std::string::npos) << *position;
  EXPECT_GE(std::stoll(position->substr(at + 6)), (before + 2900) * 1000LL);

  // Volume 0.5 is the face's 50 %.
  ASSERT_TRUE(client({std::string("--dest=") + kName, "/org/mpris/MediaPlayer2",
                      "org.freedesktop.DBus.Properties.Set", "string:" + kPlayer, "string:Volume",
                      "variant:double:0.5"},
                     pump));
  EXPECT_EQ(player.window().settings().volume, 50);
  EXPECT_EQ(player.text(face::TextSlot::VolumeText), u"50%");

  // Next plays the entry whose name is not UTF-8: the bus reads it with a
  // replacement character, its URL escapes the byte, and the connection holds.
  ASSERT_TRUE(call("Next", pump));
  EXPECT_EQ(player.window().playlist()->playingIndex(), 1);
  metadata = get(kPlayer, "Metadata", pump);
  ASSERT_TRUE(metadata) << "the metadata of a name that is not UTF-8 broke the reply";
  EXPECT_NE(metadata->find("string \"Second" + kReplacement + " Strum\""), std::string::npos)
      << *metadata;
  EXPECT_NE(metadata->find("Quorvane%20-%20Second%FF%20Strum.ogg\""), std::string::npos)
      << *metadata;
  status = get(kPlayer, "PlaybackStatus", pump);
  ASSERT_TRUE(status);

  // The monitor saw the changes announced: the new title, the volume, the seek.
  EXPECT_TRUE(player.pumpUntil([&] {
    return readText(monitorFile).find("Second" + kReplacement + " Strum") != std::string::npos;
  }));
  stopMonitor();
  const std::string signals = readText(monitorFile);
  EXPECT_NE(signals.find("member=PropertiesChanged"), std::string::npos) << signals;
  EXPECT_NE(signals.find("string \"Volume\""), std::string::npos) << signals;
  EXPECT_NE(signals.find("double 0.5"), std::string::npos) << signals;
  EXPECT_NE(signals.find("member=Seeked"), std::string::npos) << signals;

  // The bus goes away: the player plays on and its keys work as before.
  bus_.stop();
  player.pumpUntil([] { return false; }, 300);
  EXPECT_EQ(player.window().playerState(), engine::PlayerState::Playing);
  platform::injectKey(platform::DeviceKey::Down);
  platform::pumpMessages();
  EXPECT_EQ(player.text(face::TextSlot::VolumeText), u"45%");
  platform::injectKey(platform::DeviceKey::Left);
  platform::pumpMessages();
  EXPECT_EQ(player.text(face::TextSlot::TitleText), u"Morning Strum");
}

// Quit over the bus is the close request: the executable writes both files,
// with what the bus changed, and ends with 0.
TEST_F(MediaControlsE2e, QuitWritesBothFilesAndEndsWithZero) {
  const test::TempFolder runtime;  // its own single-instance socket folder
  ASSERT_TRUE(runtime.created());
  const pid_t pid =
      spawn({folder_.path() + "quorvane"}, -1,
            {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(), "SDL_VIDEODRIVER=offscreen",
             "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + runtime.path(),
             // A home without a music folder: a first start's browser opens it.
             "HOME=" + folder_.path(), "XDG_CONFIG_HOME=" + folder_.path() + ".config"});
  ASSERT_GT(pid, 0);
  const bool taken = nameTaken({});
  if (!taken) {
    ::kill(pid, SIGKILL);
    exitOf(pid, 5000);
  }
  ASSERT_TRUE(taken);
  EXPECT_TRUE(call("Next", {}));  // selects the second entry; nothing plays
  EXPECT_TRUE(client({std::string("--dest=") + kName, "/org/mpris/MediaPlayer2",
                      "org.freedesktop.DBus.Properties.Set", "string:" + kPlayer, "string:Volume",
                      "variant:double:0.25"},
                     {}));
  EXPECT_TRUE(client(
      {std::string("--dest=") + kName, "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"},
      {}));
  const std::optional<int> code = exitOf(pid, 10000);
  if (!code) {
    ::kill(pid, SIGKILL);
    exitOf(pid, 5000);
  }
  EXPECT_EQ(code, 0);
  const auto text = [](const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(readText(folder_.path() + "playlist.qpl"),
            text(app::encodePlaylistFile(app::Playlist(folder_.entries(), 1))));
  app::AppSettings expected;
  expected.volume = 25;
  expected.browserFolder = folder_.path16();
  EXPECT_EQ(readText(folder_.path() + "config.dat"), text(app::encodeSettingsFile(expected)));
}

// A dbus-send reply without its first line, every run of white space made one
// space: `variant string "Quorvane"`, `variant array [ string "file" ]`.
std::string replyValue(const std::string& reply) {
  const size_t body = reply.find('\n');
  std::string value;
  for (size_t i = body == std::string::npos ? reply.size() : body; i < reply.size(); ++i) {
    const bool space = std::isspace(static_cast<unsigned char>(reply[i]));
    if (!space)
      value += reply[i];
    else if (!value.empty() && value.back() != ' ')
      value += ' ';
  }
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The MimeType list of the desktop entry that is installed with the program,
// as dbus-send prints a string array.
std::string desktopMimeTypes() {
  std::ifstream entry(test::fixturePath("../../data/quorvane.desktop"));
  std::string array = "variant array [";
  for (std::string line; std::getline(entry, line);) {
    if (!line.starts_with("MimeType=")) continue;
    line.erase(0, 9);
    for (size_t at = 0, end; at < line.size(); at = end + 1) {
      end = std::min(line.find(';', at), line.size());
      if (end > at) array += " string \"" + line.substr(at, end - at) + "\"";
    }
  }
  return array + " ]";
}

// dbus-monitor writing the player's signals into a file; after() is what
// arrived since the last mark().
class SignalMonitor {
 public:
  SignalMonitor(const std::string& address, const std::string& file) : file_(file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    pid_ = spawn(
        {"dbus-monitor", "--address", address, "type='signal',path='/org/mpris/MediaPlayer2'"}, fd);
    ::close(fd);
  }
  ~SignalMonitor() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }
  std::string after() const {
    return readText(file_).substr(std::min(mark_, readText(file_).size()));
  }
  void mark() { mark_ = readText(file_).size(); }

 private:
  std::string file_;
  pid_t pid_ = -1;
  size_t mark_ = 0;
};

// Every member of both interfaces, read and called over the bus against the
// player in this process, whose face the test sees.
TEST_F(MediaControlsE2e, EveryMemberAnswersAsTheFaceShowsAndAnnouncesItsChanges) {
  InProcessPlayer player(folder_.path16(), bus_.address());
  ASSERT_TRUE(player.created());
  const auto pump = player.pump();
  ASSERT_TRUE(nameTaken(pump));
  SignalMonitor monitor(bus_.address(), folder_.path() + "monitor.txt");
  ASSERT_TRUE(monitor.started());
  // dbus-monitor is listening once it printed its own NameAcquired.
  ASSERT_TRUE(
      player.pumpUntil([&] { return monitor.after().find("NameAcquired") != std::string::npos; }));
  const std::string root = "org.mpris.MediaPlayer2";
  const auto read = [&](const std::string& interface, const std::string& property) {
    const std::optional<std::string> reply = get(interface, property, pump);
    return reply ? replyValue(*reply) : "(no reply)";
  };
  const auto set = [&](const std::string& property, const std::string& value) {
    return client({std::string("--dest=") + kName, "/org/mpris/MediaPlayer2",
                   "org.freedesktop.DBus.Properties.Set", "string:" + kPlayer, "string:" + property,
                   "variant:" + value},
                  pump)
        .has_value();
  };

  // Stopped, the first entry selected, the volume at 100 %.
  struct Read {
    std::string interface, property, value;
  };
  const Read reads[] = {
      {root, "Identity", "variant string \"Quorvane\""},
      {root, "DesktopEntry", "variant string \"quorvane\""},
      {root, "CanQuit", "variant boolean true"},
      {root, "CanRaise", "variant boolean true"},
      {root, "HasTrackList", "variant boolean false"},
      {root, "SupportedUriSchemes", "variant array [ string \"file\" ]"},
      {root, "SupportedMimeTypes", desktopMimeTypes()},
      {kPlayer, "PlaybackStatus", "variant string \"Stopped\""},
      {kPlayer, "LoopStatus", "variant string \"None\""},
      {kPlayer, "Shuffle", "variant boolean false"},
      {kPlayer, "Volume", "variant double 1"},
      {kPlayer, "Position", "variant int64 0"},
      {kPlayer, "Rate", "variant double 1"},
      {kPlayer, "MinimumRate", "variant double 1"},
      {kPlayer, "MaximumRate", "variant double 1"},
      {kPlayer, "CanGoNext", "variant boolean true"},
      {kPlayer, "CanGoPrevious", "variant boolean true"},
      {kPlayer, "CanPlay", "variant boolean true"},
      {kPlayer, "CanPause", "variant boolean true"},
      {kPlayer, "CanSeek", "variant boolean false"},  // no length known before it plays
      {kPlayer, "CanControl", "variant boolean true"},
  };
  EXPECT_GT(desktopMimeTypes().size(), std::string("variant array [ ]").size());
  for (const Read& r : reads) EXPECT_EQ(read(r.interface, r.property), r.value) << r.property;

  // Each change, made over the bus or on the face: what the face shows then,
  // the property as the bus reads it, and the signal that announced it.
  const std::string trackPath = "objpath:/org/quorvane/track/0";
  struct Change {
    const char* what;
    std::function<bool()> make;
    std::function<bool()> faceShows;
    std::string property, value;  // read back after the change
    std::string announced;        // in the signals that followed
  };
  app::MainWindow& w = player.window();
  const auto state = [&](engine::PlayerState s) {
    return [&w, s] { return w.playerState() == s; };
  };
  const auto position = [&w] { return w.player() ? w.player()->position() : -1; };
  int32_t before = 0;
  const Change changes[] = {
      {"Play", [&] { return call("Play", pump).has_value(); }, state(engine::PlayerState::Playing),
       "PlaybackStatus", "variant string \"Playing\"", "string \"PlaybackStatus\""},
      {"Pause", [&] { return call("Pause", pump).has_value(); }, state(engine::PlayerState::Paused),
       "PlaybackStatus", "variant string \"Paused\"", "string \"PlaybackStatus\""},
      {"PlayPause", [&] { return call("PlayPause", pump).has_value(); },
       state(engine::PlayerState::Playing), "PlaybackStatus", "variant string \"Playing\"",
       "string \"PlaybackStatus\""},
      {"Seek",
       [&] {
         before = position();
         return call("Seek", pump, {"int64:2000000"}).has_value();
       },
       [&] { return position() >= before + 1900; }, "CanSeek", "variant boolean true",
       "member=Seeked"},
      {"SetPosition",
       [&] {
         return call("SetPosition", pump, {trackPath, "int64:500000"}).has_value();
       },
       [&] { return position() >= 450 && position() < 1500; }, "CanSeek", "variant boolean true",
       "member=Seeked"},
      {"Volume set", [&] { return set("Volume", "double:0.5"); },
       [&] { return player.text(face::TextSlot::VolumeText) == u"50%"; }, "Volume",
       "variant double 0.5", "string \"Volume\""},
      {"Volume on the face",
       [&] {
         platform::injectKey(platform::DeviceKey::Down);
         platform::pumpMessages();
         return true;
       },
       [&] { return w.settings().volume == 45; }, "Volume", "variant double 0.45",
       "string \"Volume\""},
      {"Shuffle set", [&] { return set("Shuffle", "boolean:true"); },
       [&] { return w.tables().indicator(face::Indicator::ShuffleOn); }, "Shuffle",
       "variant boolean true", "string \"Shuffle\""},
      {"Shuffle cleared", [&] { return set("Shuffle", "boolean:false"); },
       [&] { return !w.tables().indicator(face::Indicator::ShuffleOn); }, "Shuffle",
       "variant boolean false", "string \"Shuffle\""},
      {"LoopStatus Playlist", [&] { return set("LoopStatus", "string:Playlist"); },
       [&] { return w.tables().indicator(face::Indicator::RepeatOn); }, "LoopStatus",
       "variant string \"Playlist\"", "string \"LoopStatus\""},
      {"LoopStatus None", [&] { return set("LoopStatus", "string:None"); },
       [&] { return !w.tables().indicator(face::Indicator::RepeatOn); }, "LoopStatus",
       "variant string \"None\"", "string \"LoopStatus\""},
      {"Next", [&] { return call("Next", pump).has_value(); },
       [&] { return w.currentEntry() == 1 && w.playlist()->playingIndex() == 1; }, "Metadata", "",
       "/org/quorvane/track/1"},
      {"Previous", [&] { return call("Previous", pump).has_value(); },
       [&] { return w.currentEntry() == 0 && w.playlist()->playingIndex() == 0; }, "Metadata", "",
       "/org/quorvane/track/0"},
      {"Stop", [&] { return call("Stop", pump).has_value(); }, state(engine::PlayerState::Stopped),
       "PlaybackStatus", "variant string \"Stopped\"", "string \"PlaybackStatus\""},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    monitor.mark();
    ASSERT_TRUE(c.make());
    EXPECT_TRUE(player.pumpUntil(c.faceShows));
    if (!c.value.empty()) {
      EXPECT_EQ(read(kPlayer, c.property), c.value);
    }
    EXPECT_TRUE(player.pumpUntil([&] {
      const std::string signals = monitor.after();
      return signals.find(c.announced) != std::string::npos;
    })) << monitor.after();
  }
  // A loop status the player does not have is refused and changes nothing.
  EXPECT_FALSE(set("LoopStatus", "string:Track"));
  EXPECT_EQ(read(kPlayer, "LoopStatus"), "variant string \"None\"");

  // The metadata of a playing entry, entry by entry, as the face shows it;
  // the art boxes show the folder's picture, whose file the bus names.
  ASSERT_TRUE(call("Play", pump));
  ASSERT_TRUE(player.pumpUntil(state(engine::PlayerState::Playing)));
  platform::advanceTime(player.ui().clock(), 2000);
  ASSERT_TRUE(player.pumpUntil([&] { return w.albumArtShows() >= 1; }));
  const std::string metadata = read(kPlayer, "Metadata");
  const auto entry = [](const std::string& key, const std::string& value) {
    return "dict entry( string \"" + key + "\" variant " + value + " )";
  };
  const std::string url = "file://" + folder_.path() + "demo/";
  for (const std::string& e :
       {entry("mpris:trackid", "object path \"/org/quorvane/track/0\""),
        entry("mpris:length", "int64 " + std::to_string(int64_t{w.player()->duration()} * 1000)),
        entry("xesam:title",
              "string \"" + util::toUtf8(player.text(face::TextSlot::TitleText)) + "\""),
        entry("xesam:artist",
              "array [ string \"" + util::toUtf8(player.text(face::TextSlot::ArtistText)) + "\" ]"),
        entry("xesam:url", "string \"" + url + "Quorvane%20-%20Morning%20Strum.ogg\""),
        entry("mpris:artUrl", "string \"" + url + "Folder.jpg\"")})
    EXPECT_NE(metadata.find(e), std::string::npos) << e << "\nin " << metadata;
  EXPECT_EQ(player.text(face::TextSlot::TitleText), u"Morning Strum");
  EXPECT_EQ(player.text(face::TextSlot::ArtistText), u"Quorvane");
  EXPECT_GT(w.player()->duration(), 1000);
  const std::optional<std::string> at = get(kPlayer, "Position", pump);
  ASSERT_TRUE(at);
  const size_t number = at->find("int64 ");
  ASSERT_NE(number, std::string::npos);
  EXPECT_NEAR(std::stoll(at->substr(number + 6)) / 1000.0, position(), 300);

  // Raise brings the minimized window to the front.
  platform::showWindow(w.window(), platform::ShowCommand::Minimize);
  ASSERT_NE(platform::activeWindow(), w.window());
  ASSERT_TRUE(
      client({std::string("--dest=") + kName, "/org/mpris/MediaPlayer2", root + ".Raise"}, pump));
  EXPECT_TRUE(player.pumpUntil([&] { return platform::activeWindow() == w.window(); }));
}

// Without a session bus the executable starts, works and ends as with one,
// and never waits: no address at all, or an address where nothing is.
TEST(MediaControlsWithoutBus, TheProgramStartsAnswersAndEndsAtOnce) {
  struct Case {
    const char* what;
    bool unset;
  };
  const Case cases[] = {{"no address", true}, {"an address where nothing is", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramFolder folder;
    ASSERT_TRUE(folder.ready());
    // A runtime folder of its own: without an address, sd-bus looks for the
    // user's bus there, and the single-instance socket lives there too.
    const std::string runtime = folder.path() + "run/";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    const std::string busPath = folder.path() + "bus";
    std::vector<std::string> args = {folder.path() + "quorvane"};
    if (c.unset) args.insert(args.begin(), {"env", "-u", "DBUS_SESSION_BUS_ADDRESS"});
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                    "XDG_RUNTIME_DIR=" + runtime, "HOME=" + folder.path(),
                                    "XDG_CONFIG_HOME=" + folder.path() + ".config"};
    if (!c.unset) env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + busPath);

    const auto started = Clock::now();
    const pid_t pid = spawn(args, -1, env);
    ASSERT_GT(pid, 0);
    const std::string name = platform::SingleInstance::socketPath(runtime, folder.path());
    while (!listening(name) && Clock::now() < started + std::chrono::seconds(10) && !exitOf(pid, 0))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(listening(name));

    // A second start hands it a song, which its user-interface loop adds.
    const std::string song = folder.path() + "demo/handed.ogg";
    fs::copy_file(folder.path() + kDemo, song);
    const pid_t second = spawn({folder.path() + "quorvane", song}, -1, env);
    const std::optional<int> handed = exitOf(second, 2000);
    if (!handed) {
      ::kill(second, SIGKILL);
      exitOf(second, 5000);
    }
    EXPECT_EQ(handed, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto closing = Clock::now();
    ::kill(pid, SIGTERM);
    const std::optional<int> code = exitOf(pid, 5000);
    if (!code) {
      ::kill(pid, SIGKILL);
      exitOf(pid, 5000);
    }
    EXPECT_EQ(code, 0);
    EXPECT_LT(Clock::now() - closing, std::chrono::milliseconds(1000));
    // From the start to the end, the song handed over and the files written:
    // a start that waited for a bus would show here.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::printf("[ measure  ] %s: started, handed a song and ended in %.0f ms\n", c.what, ms);
    EXPECT_LT(ms, 2000);
    const app::Playlist saved = app::decodePlaylistFile([&] {
      const std::string text = readText(folder.path() + "playlist.qpl");
      return std::vector<uint8_t>(text.begin(), text.end());
    }());
    EXPECT_EQ(saved.count(), 3);
    EXPECT_TRUE(fs::exists(folder.path() + "config.dat"));
  }
}

}  // namespace
