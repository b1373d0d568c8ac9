#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/thread.h"
#include "support/headless_ui.h"

extern char** environ;

using namespace qv::platform;

namespace {

constexpr char kChildFolder[] = "QV_SINGLE_INSTANCE_FOLDER";

// A folder name no other test run uses at the same time.
std::string testFolder() {
  return "/tmp/qv-single-instance-" + std::to_string(getpid()) + "/";
}

// Runs this test executable again as a second start of the program; its exit code.
int startSecondInstance(const std::string& folder) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  if (n <= 0) return -1;
  self[n] = 0;
  const std::string filter = "--gtest_filter=SingleInstance.DISABLED_SecondStart";
  const std::string env = std::string(kChildFolder) + "=" + folder;
  char also[] = "--gtest_also_run_disabled_tests";
  char* argv[] = {self, const_cast<char*>(filter.c_str()), also, nullptr};
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(const_cast<char*>(env.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawn(&pid, self, &quiet, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

// The second start itself, run only as the child started above.
TEST(SingleInstance, DISABLED_SecondStart) {
  const char* folder = std::getenv(kChildFolder);
  ASSERT_TRUE(folder);
  SingleInstance::Claim claim;
  EXPECT_EQ(SingleInstance::claim(folder, claim), nullptr);
  EXPECT_EQ(claim, SingleInstance::Claim::Second);
}

TEST(SingleInstance, SecondStartBringsTheFirstToTheFrontAndEndsWithZero) {
  qv::test::HeadlessUi ui;
  ASSERT_TRUE(ui.ok());
  ASSERT_TRUE(registerClass({u"WndMainClass", defaultProcedure}));
  const Window main = createWindow(u"WndMainClass", u"Quorvane");
  ASSERT_TRUE(showWindow(main, ShowCommand::Minimize));
  ASSERT_EQ(activeWindow(), kNoWindow);

  const std::string folder = testFolder();
  SingleInstance::Claim claim;
  auto instance = SingleInstance::claim(folder, claim);
  ASSERT_EQ(claim, SingleInstance::Claim::First);
  ASSERT_TRUE(instance);
  ASSERT_TRUE(instance->listen([main] { postMessage(main, MsgBringToFront); }));

  EXPECT_EQ(startSecondInstance(folder), 0);
  for (int i = 0; i < 200 && activeWindow() != main; ++i) {
    pumpMessages();
    sleepMs(10);
  }
  EXPECT_EQ(activeWindow(), main);

  // Another folder is another program: it runs on its own.
  SingleInstance::Claim other;
  auto elsewhere = SingleInstance::claim(folder + "other/", other);
  EXPECT_EQ(other, SingleInstance::Claim::First);
  // Once the first instance ends, the name is free again.
  instance.reset();
  auto next = SingleInstance::claim(folder, claim);
  EXPECT_EQ(claim, SingleInstance::Claim::First);
}
