// The program installed under a prefix that is then made read-only, started
// by a user with an empty home: its files land under the XDG folders, the
// prefix stays as installed, and songs named on the command line play, also
// when handed to a player already running.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/playlist/playlist_file.h"
#include "app/playlist/resume_file.h"
#include "app/settings/settings_file.h"
#include "platform/system/single_instance.h"
#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/temp_folder.h"
#include "util/utf.h"

extern char** environ;

using namespace qv;
namespace fs = std::filesystem;
using test::exitOf;
using test::listening;
using Clock = std::chrono::steady_clock;

namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> readBytes(const std::string& path) {
  const std::string text = readText(path);
  return {text.begin(), text.end()};
}

// Every file under folder with its permissions and a checksum of its content.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto mode = static_cast<int>(entry.symlink_status().permissions());
    const size_t sum =
        entry.is_regular_file() ? std::hash<std::string>{}(readText(entry.path())) : 0;
    files[entry.path().string()] = std::to_string(mode) + ":" + std::to_string(sum);
  }
  return files;
}

// A command run to its end from the folder given; its exit code.
int runCommand(std::vector<std::string> args, const std::string& folder = "/") {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The installed player started in folder with the given arguments and an
// environment of the user's folders only, as another user when asked.
class Player {
 public:
  Player(const std::string& program, const std::string& folder, std::vector<std::string> args,
         const std::vector<std::string>& variables, std::optional<uid_t> user = std::nullopt) {
    args.insert(args.begin(), program);
    std::vector<std::string> env = variables;
    env.push_back("SDL_VIDEODRIVER=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {  // only system calls until exec
      if (chdir(folder.c_str()) != 0) _exit(126);
      if (user && (setgroups(0, nullptr) != 0 || setgid(*user) != 0 || setuid(*user) != 0))
        _exit(125);
      execve(program.c_str(), argv.data(), envp.data());
      _exit(127);
    }
  }
  ~Player() {
    if (pid_ > 0 && !code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void signal(int number) { kill(pid_, number); }
  // The exit code once the child ended within ms (-1 for a signal).
  std::optional<int> waitExit(int ms) {
    if (!code_) code_ = exitOf(pid_, ms);
    return code_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> code_;
};

TEST(InstalledE2e, AReadOnlyPrefixIsLeftAloneAndSongsFromOutsidePlay) {
  test::TempFolder root;
  ASSERT_TRUE(root.created());
  const std::string prefix = root.path() + "prefix/";
  ASSERT_EQ(runCommand({"cmake", "--install", test::buildDir(), "--prefix", prefix}), 0);
  ASSERT_TRUE(fs::exists(prefix + "bin/quorvane"));
  EXPECT_EQ(runCommand({"desktop-file-validate", prefix + "share/applications/quorvane.desktop"}),
            0);

  // An empty home with a music folder holding two songs whose names a file
  // manager could hand over: spaces, and bytes that are not UTF-8.
  const std::string home = root.path() + "home/";
  const std::string song = home + "Music/first song.ogg";
  const std::string other = home + "Music/other \xff\xfe song.ogg";
  fs::create_directories(home + "Music");
  fs::copy_file(test::programDir() + "/demo/Quorvane - Morning Strum.ogg", song);
  fs::copy_file(song, other);
  // The user's private runtime folder, where the running player's socket lives.
  const std::string runtime = root.path() + "run/";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  const std::vector<std::string> variables = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + ".config",
                                              "XDG_STATE_HOME=" + home + ".local/state",
                                              "XDG_DATA_HOME=" + home + ".local/share",
                                              "XDG_RUNTIME_DIR=" + runtime};

  fs::permissions(prefix, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  for (const auto& entry : fs::recursive_directory_iterator(prefix))
    fs::permissions(entry.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove | fs::perm_options::nofollow);
  const std::map<std::string, std::string> installed = snapshot(prefix);

  const std::string program = prefix + "bin/quorvane";
  Player first(program, home + "Music", {"first song.ogg"}, variables);  // relative to its folder
  const std::string name = platform::SingleInstance::socketPath(runtime, prefix + "bin/");
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!listening(name) && Clock::now() < end && !first.waitExit(0))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(listening(name));

  const auto started = Clock::now();
  Player second(program, "/", {other}, variables);
  EXPECT_EQ(second.waitExit(1000), 0);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1000));
  // Another user's start with a song is not a second start of this player:
  // it runs as its own (it needs root to take the other user id).
  const std::string stranger = home + "Music/stranger.ogg";
  fs::copy_file(song, stranger);
  for (const std::string& open : {root.path(), home, home + "Music/"})
    fs::permissions(open, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  Player third(program, "/", {stranger},
               {"HOME=/nonexistent", "XDG_CONFIG_HOME=/nonexistent", "XDG_STATE_HOME=/nonexistent",
                "XDG_DATA_HOME=/nonexistent"},
               getuid() == 65534 ? 65533 : 65534);
  EXPECT_EQ(third.waitExit(1000), std::nullopt);

  // The running player started the handed-over song: a new entry's start is
  // written to resume.dat at once, and at the close request the place it
  // reached there, which only moves while it plays.
  const std::string resume = home + ".local/state/quorvane/resume.dat";
  const uint64_t otherCheck = app::pathCheck(util::fromUtf8(other));
  const auto playsOther = [&] {
    const std::optional<app::ResumeRecord> record = app::decodeResumeFile(readBytes(resume));
    return record && record->playingIndex == 1 && record->playing.pathCheck == otherCheck;
  };
  const auto waitEnd = Clock::now() + std::chrono::seconds(5);
  while (!playsOther() && Clock::now() < waitEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(playsOther()) << "the handed-over song did not start";
  std::this_thread::sleep_for(std::chrono::milliseconds(800));

  first.signal(SIGTERM);
  ASSERT_EQ(first.waitExit(10000), 0);
  const app::Playlist playlist =
      app::decodePlaylistFile(readBytes(home + ".local/state/quorvane/playlist.qpl"));
  EXPECT_EQ(playlist.entries(),
            (std::vector<std::u16string>{util::fromUtf8(song), util::fromUtf8(other)}));
  EXPECT_EQ(playlist.current(), 1);  // the handed-over song was playing
  const std::optional<app::ResumeRecord> left = app::decodeResumeFile(readBytes(resume));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->playingIndex, 1);
  EXPECT_EQ(left->playing.pathCheck, otherCheck);
  EXPECT_GE(left->playing.positionMs, 300u) << "the handed-over song did not play on";
  app::AppSettings settings;
  ASSERT_TRUE(app::decodeSettingsFile(readBytes(home + ".config/quorvane/config.dat"), settings));
  EXPECT_EQ(settings.browserFolder, util::fromUtf8(home + "Music/"));
  EXPECT_TRUE(fs::exists(home + ".config/quorvane/options.txt"));
  EXPECT_EQ(snapshot(prefix), installed);  // no skin deleted, nothing written
}

}  // namespace
