// The Player through a real sound server: a private PulseAudio server of the
// test's own, with a null sink whose monitor is recorded. The tests fail, not
// skip, when the server cannot be started.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "sources/standard_sources.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/utf.h"

extern char** environ;

namespace qv::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kRate = 44100;
constexpr size_t kFrameBytes = 4;  // stereo 16-bit

// A child process with its standard output sent into a file (or nowhere).
class Process {
 public:
  Process(std::vector<std::string> args, const std::string& outputFile = "/dev/null") {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Process() { end(SIGKILL); }
  bool started() const { return pid_ > 0; }
  void end(int signal) {
    if (pid_ <= 0) return;
    ::kill(pid_, signal);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A PulseAudio server of the test's own: its runtime folder, a socket in it
// and a null sink at the song's format (so nothing is resampled), started as
// root where the test runs as root.
class PulseServer {
 public:
  explicit PulseServer(const std::string& folder) : folder_(folder) {
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("PULSE_RUNTIME_PATH", (folder + "pulse").c_str(), 1);
    server_ = std::make_unique<Process>(std::vector<std::string>{
        "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
        "--disable-shm=yes", "-L",
        "module-native-protocol-unix auth-anonymous=1 socket=" + folder + "native", "-L",
        "module-null-sink sink_name=qv rate=44100 format=s16le channels=2"});
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (server_->started() && !ready_ && Clock::now() < end) {
      ready_ = runCommand("pactl --server=" + address() + " info >/dev/null 2>&1").exitCode == 0;
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  bool ready() const { return ready_; }
  std::string address() const { return "unix:" + folder_ + "native"; }
  void kill() { server_->end(SIGKILL); }

  // Records the sink's monitor into a raw file until the recorder ends.
  std::unique_ptr<Process> record(const std::string& file) const {
    return std::make_unique<Process>(
        std::vector<std::string>{"parec", "--server=" + address(), "--device=qv.monitor",
                                 "--format=s16le", "--rate=44100", "--channels=2", "--raw"},
        file);
  }

 private:
  std::string folder_;
  std::unique_ptr<Process> server_;
  bool ready_ = false;
};

bool isStopped(const platform::PostedMessage& m) {
  return m.message == engine::MsgStateChanged && m.first == 0;
}

// A 128 kbit/s MP3 of a chord with noise, so that no stretch repeats.
std::string makeSong(const std::string& folder, int seconds) {
  const std::string path = folder + "song.mp3";
  const ToolRun made = runCommand(
      "sox -q -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(seconds) +
      " sine 220 sine 331 pinknoise vol 0.3 2>/dev/null | lame --quiet -b 128 - " + path);
  return made.exitCode == 0 ? path : std::string();
}

std::unique_ptr<engine::Player> pulsePlayer(const PulseServer& server,
                                            platform::MessageQueue& messages) {
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  auto player =
      engine::Player::create({platform::makeSdlAudioBackend(), sources::makeStandardSources({})});
  player->setNotifyWindow(&messages);
  return player;
}

size_t firstSound(const std::vector<uint8_t>& pcm) {
  size_t i = 0;
  while (i < pcm.size() && pcm[i] == 0) ++i;
  return i / kFrameBytes * kFrameBytes;
}

// Two threads busy at normal priority beside the player, as a loaded machine.
class BusyThreads {
 public:
  BusyThreads() {
    for (auto& t : threads_)
      t = std::thread([this] {
        volatile uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~BusyThreads() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread threads_[2];
};

TEST(PulsePlayback, TwentySecondsFromTheSinkMonitorEqualTheDecodeToolsPcmUnderLoad) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 23);
  ASSERT_FALSE(song.empty());
  ASSERT_EQ(runProgram("quorvane-decode", song + " " + folder.path() + "reference.wav").exitCode,
            0);
  const std::vector<uint8_t> wav = readFileBytes(folder.path() + "reference.wav");
  ASSERT_GT(wav.size(), 44u);
  const std::vector<uint8_t> reference(wav.begin() + 44, wav.end());

  PulseServer server(folder.path());
  ASSERT_TRUE(server.ready());
  platform::MessageQueue messages;
  auto player = pulsePlayer(server, messages);
  auto recorder = server.record(folder.path() + "monitor.raw");
  ASSERT_TRUE(recorder->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the recorder connected
  {
    BusyThreads load;
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(messages.waitFor(isStopped, 40000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder->end(SIGINT);
  player.reset();
  auto taken = messages.take();
  EXPECT_EQ(std::find_if(taken.begin(), taken.end(), isStopped)->second,
            static_cast<intptr_t>(engine::RunEnd::DataEnded));

  const std::vector<uint8_t> heard = readFileBytes(folder.path() + "monitor.raw");
  const size_t from = firstSound(reference), at = firstSound(heard);
  const size_t length = size_t{20} * kRate * kFrameBytes;
  ASSERT_GE(reference.size(), from + length);
  ASSERT_GE(heard.size(), at + length) << "the recording is short";
  const auto first = std::mismatch(reference.begin() + static_cast<ptrdiff_t>(from),
                                   reference.begin() + static_cast<ptrdiff_t>(from + length),
                                   heard.begin() + static_cast<ptrdiff_t>(at));
  EXPECT_EQ(first.first, reference.begin() + static_cast<ptrdiff_t>(from + length))
      << "differs from frame "
      << (first.first - reference.begin() - static_cast<ptrdiff_t>(from)) / kFrameBytes;
}

TEST(PulsePlayback, AServerKilledMidPlayEndsTheRunAsFailedAndANewServerPlaysAgain) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 10);
  ASSERT_FALSE(song.empty());
  platform::MessageQueue messages;
  std::unique_ptr<engine::Player> player;
  {
    PulseServer server(folder.path());
    ASSERT_TRUE(server.ready());
    player = pulsePlayer(server, messages);
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    // Mid-play: the server has taken half a second of the song.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (player->position() < 500 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(player->position(), 500);
    ASSERT_FALSE(messages.waitFor(isStopped, 0));
    server.kill();
    ASSERT_TRUE(messages.waitFor(isStopped, 3000)) << "the run goes on without its server";
    auto taken = messages.take();
    EXPECT_EQ(std::find_if(taken.begin(), taken.end(), isStopped)->second,
              static_cast<intptr_t>(engine::RunEnd::Failed));
  }
  PulseServer again(folder.path());
  ASSERT_TRUE(again.ready());
  auto recorder = again.record(folder.path() + "again.raw");
  ASSERT_TRUE(recorder->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(player->play());
  EXPECT_FALSE(messages.waitFor(isStopped, 2000));
  recorder->end(SIGINT);
  player.reset();
  const std::vector<uint8_t> heard = readFileBytes(folder.path() + "again.raw");
  EXPECT_LT(firstSound(heard), heard.size()) << "nothing was heard from the new server";
}

}  // namespace
}  // namespace qv::test
