// Named pipes where the player reads files: a picture beside the entry, an
// entry of the playlist, the stored skin, the presets. A reader would wait in
// open for a writer for ever; the player must start, play and end as usual.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "app/main_menu.h"
#include "app/settings/settings_file.h"
#include "dialogs/equalizer_window.h"
#include "main_window_harness.h"

using namespace qv;
using app::MainMenuAction;
using test::MainWindowHarness;

namespace {

// Looks for a reader waiting on each pipe: a writer's non-blocking open
// succeeds only then. It records the pipe and lets the reader go, so a
// fault shows as a name here instead of a test that never ends.
class PipeWatch {
 public:
  explicit PipeWatch(std::vector<std::string> pipes)
      : pipes_(std::move(pipes)), thread_([this] { run(); }) {}
  ~PipeWatch() {
    stop_ = true;
    thread_.join();
  }
  std::set<std::string> waitedOn() {
    const std::lock_guard lock(mutex_);
    return waitedOn_;
  }

 private:
  void run() {
    while (!stop_) {
      for (const std::string& pipe : pipes_) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        ::close(fd);
        const std::lock_guard lock(mutex_);
        waitedOn_.insert(pipe);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }

  std::vector<std::string> pipes_;
  std::mutex mutex_;  // guards waitedOn_: the watch thread writes, the test reads
  std::set<std::string> waitedOn_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

using MainWindowPipesTest = MainWindowHarness;

TEST_F(MainWindowPipesTest, PipesAnywhereTheProgramReadsNeverStopIt) {
  const std::vector<std::string> pipes = {
      folder_.path() + "Folder.jpg", folder_.path() + "Zero - Pipe.wav",
      folder_.path() + "skins/stored.sk2", folder_.path() + "preset.eql"};
  for (const std::string& pipe : pipes) ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << pipe;
  app::AppSettings settings;
  settings.skinFileName = u"stored.sk2";
  writeSettings(settings);
  std::vector<std::u16string> entries = songs_;
  entries.insert(entries.begin(), folder_.path16() + u"Zero - Pipe.wav");
  app::savePlaylist(folder_.path16(), app::Playlist(entries, 0));

  PipeWatch watch(pipes);
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), app::timer::kFirstAlbumArtMs);  // the folder's picture
  ASSERT_TRUE(playWaitingFor(engine::PlayerState::Playing));         // the pipe entry is dropped
  EXPECT_EQ(window_->playlist()->playlist().count(), 3);
  softKey(app::kRightSoftKeyCommand);
  for (int i = 0; i <= app::mainMenuRow(MainMenuAction::Equalizer); ++i) key(platform::KeyDown);
  key(platform::KeyAction);
  ASSERT_NE(dialogs::equalizerView(), nullptr);
  platform::injectKey(platform::DeviceKey::Escape);
  platform::pumpMessages();
  platform::pumpMessages();
  platform::sendMessage(w(), platform::MsgCommand, platform::packCommand(app::kLeftSoftKeyCommand));
  EXPECT_FALSE(platform::isWindow(w()));

  EXPECT_TRUE(watch.waitedOn().empty()) << "the program waited on " << *watch.waitedOn().begin();
  struct stat info {};
  ASSERT_EQ(::lstat((folder_.path() + "preset.eql").c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "a pipe in the presets' place is not ours to replace";
}

}  // namespace
