// The files the player keeps its state in, when they are not what it wrote:
// one that is there but cannot be read is left as it is and the user is told
// once; a save that fails is told, naming the file.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/main_menu.h"
#include "dialogs/equalizer_window.h"
#include "main_window_harness.h"
#include "util/utf.h"

using namespace qv;
using app::MainMenuAction;
using test::MainWindowHarness;

namespace {

class MainWindowStoredFilesTest : public MainWindowHarness {
 protected:
  void openEqualizer() {
    softKey(app::kRightSoftKeyCommand);
    for (int i = 0; i <= app::mainMenuRow(MainMenuAction::Equalizer); ++i) key(platform::KeyDown);
    key(platform::KeyAction);
    ASSERT_NE(dialogs::equalizerView(), nullptr);
  }
  void closeEqualizer() {
    platform::injectKey(platform::DeviceKey::Escape);
    platform::pumpMessages();
    platform::pumpMessages();
    ASSERT_EQ(dialogs::equalizerView(), nullptr);
  }
  void exitProgram() {
    platform::sendMessage(w(), platform::MsgCommand,
                          platform::packCommand(app::kLeftSoftKeyCommand));
    ASSERT_FALSE(platform::isWindow(w()));
  }
  // The messages of one kind that name the file.
  size_t told(skin::MessageKind kind, const std::string& name) const {
    const std::u16string path = folder_.path16() + util::fromUtf8(name);
    size_t count = 0;
    for (const Message& message : messages_)
      count += message.kind == kind && message.text.find(path) != std::u16string::npos;
    return count;
  }
};

TEST_F(MainWindowStoredFilesTest, FilesThatCannotBeReadAreKeptAndToldOnce) {
  const char* const kNames[] = {"config.dat", "playlist.qpl", "preset.eql"};
  std::filesystem::remove(folder_.path() + "playlist.qpl");
  for (const char* name : kNames)
    std::filesystem::create_symlink(folder_.path() + "elsewhere/" + name, folder_.path() + name);

  ASSERT_TRUE(start());
  openEqualizer();
  closeEqualizer();
  openEqualizer();
  closeEqualizer();
  exitProgram();

  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(told(skin::MessageKind::Warning, name), 1u);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.path() + name)) << "saved over";
  }
  EXPECT_EQ(messages_.size(), 3u);
}

TEST_F(MainWindowStoredFilesTest, FailedSavesAreToldAndTheFilesInTheWayStay) {
  ASSERT_TRUE(start());
  openEqualizer();
  for (const char* name : {"config.dat", "playlist.qpl", "preset.eql"}) {
    std::filesystem::remove(folder_.path() + name);
    std::filesystem::create_directories(folder_.path() + name + "/inside");
  }
  closeEqualizer();
  exitProgram();

  for (const char* name : {"config.dat", "playlist.qpl", "preset.eql"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(told(skin::MessageKind::Error, name), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(folder_.path() + name + "/inside"));
  }
  EXPECT_EQ(messages_.size(), 3u);
}

// A save killed midway leaves its temporary file; the next start removes it,
// and leaves one of a process still running.
TEST_F(MainWindowStoredFilesTest, StartRemovesTheTemporaryFilesOfKilledSaves) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string stale = folder_.path() + ".qv-tmp-" + std::to_string(child) + "-0";
  const std::string living = folder_.path() + ".qv-tmp-" + std::to_string(::getppid()) + "-0";
  test::writeBytes(stale, std::vector<uint8_t>(4096, 1));
  test::writeBytes(living, {1});
  ASSERT_TRUE(start());
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(living));
}

}  // namespace
