#pragma once
// A private PulseAudio server for the sound server tests: its runtime folder,
// a socket in it and a null sink whose monitor can be recorded; and the
// songs and checks the tests share.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/tool_run.h"

extern char** environ;

namespace qv::test {

using Clock = std::chrono::steady_clock;
inline constexpr uint32_t kRate = 44100;
inline constexpr size_t kFrameBytes = 4;  // stereo 16-bit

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

// Waits up to ms until the recorder has written into file: it records the
// monitor from then on, so a sound that starts after this is recorded whole
// (a fixed wait can end before a slowly started recorder connects).
inline bool recordingStarted(const std::string& file, int ms = 5000) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    struct stat info;
    if (::stat(file.c_str(), &info) == 0 && info.st_size > 0) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A 128 kbit/s MP3 of a chord with noise, so that no stretch repeats.
inline std::string makeSong(const std::string& folder, int seconds) {
  const std::string path = folder + "song.mp3";
  const ToolRun made = runCommand(
      "sox -q -n -r 44100 -c 2 -b 16 -t wav - synth " + std::to_string(seconds) +
      " sine 220 sine 331 pinknoise vol 0.3 2>/dev/null | lame --quiet -b 128 - " + path);
  return made.exitCode == 0 ? path : std::string();
}

// Where the first sound is, in bytes at a frame's start; the size when silent.
inline size_t firstSound(const std::vector<uint8_t>& pcm) {
  size_t i = 0;
  while (i < pcm.size() && pcm[i] == 0) ++i;
  return i / kFrameBytes * kFrameBytes;
}

}  // namespace qv::test
