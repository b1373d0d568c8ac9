#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/thread.h"
#include "support/headless_ui.h"
#include "support/temp_folder.h"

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

// Each test's own runtime folder, handed to its second starts too: no test
// meets another run's socket or the user's real one.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.created());
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    ASSERT_EQ(SingleInstance::runtimeFolder(), runtime_.path());
  }
  void TearDown() override {
    if (saved_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
  }
  const std::string& runtime() const { return runtime_.path(); }

 private:
  qv::test::TempFolder runtime_;
  std::string saved_;
};

}  // namespace

// The second start itself, run only as the child started above.
TEST(SingleInstance, DISABLED_SecondStart) {
  const char* folder = std::getenv(kChildFolder);
  ASSERT_TRUE(folder);
  SingleInstance::Claim claim;
  EXPECT_EQ(SingleInstance::claim(folder, claim), nullptr);
  EXPECT_EQ(claim, SingleInstance::Claim::Second);
}

TEST_F(SingleInstanceTest, SecondStartBringsTheFirstToTheFrontAndEndsWithZero) {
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

namespace {

// A user id other than the one the tests run as.
uid_t otherUser() {
  return getuid() == 65534 ? 65533 : 65534;
}

constexpr int kCannotChangeUser = 120;

// Starts body in a child process that has become otherUser() and ends with
// what body returns. Only system calls happen in the child: the parent may
// have threads.
pid_t startAsOtherUser(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const uid_t id = otherUser();
    if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0) _exit(kCannotChangeUser);
    _exit(body());
  }
  return pid;
}

// The helper's exit code; -1 when it did not end normally.
int waitForHelper(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int runAsOtherUser(const std::function<int()>& body) {
  return waitForHelper(startAsOtherUser(body));
}

// Why a helper's exit code may not be the expected one.
std::string helperNote(int code) {
  if (code == kCannotChangeUser)
    return "the helper could not change its user id to " + std::to_string(otherUser()) +
           ": these cases need root (CAP_SETUID and CAP_SETGID) to run a second user";
  return code < 0 ? "the helper did not end normally" : "";
}

sockaddr_un socketAddress(const std::string& path, socklen_t& length) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), sizeof(address.sun_path) - 1));
  length = static_cast<socklen_t>(sizeof(address));
  return address;
}

// The socket file of a folder's running instance for this user.
std::string socketOf(const std::string& folder) {
  return SingleInstance::socketPath(SingleInstance::runtimeFolder(), folder);
}

// A bare connection to the socket file at path; -1 when nobody listens or the
// caller may not reach it.
int connectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = 0;
  const sockaddr_un address = socketAddress(path, length);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// A first start in a folder that keeps every file list handed to it.
class FileListRecorder {
 public:
  bool start(const std::string& folder) {
    SingleInstance::Claim claim = SingleInstance::Claim::Failed;
    instance_ = SingleInstance::claim(folder, claim);
    return claim == SingleInstance::Claim::First &&
           instance_->listen([this](std::vector<std::string> files) {
             const std::lock_guard<std::mutex> hold(lock_);
             received_.push_back(std::move(files));
           });
  }
  std::vector<std::vector<std::string>> lists() {
    const std::lock_guard<std::mutex> hold(lock_);
    return received_;
  }

 private:
  std::mutex lock_;  // the listener's thread adds
  std::vector<std::vector<std::string>> received_;
  std::unique_ptr<SingleInstance> instance_;  // last: its thread stops before the list goes
};

struct Reply {
  std::string text;
  bool closed = false;  // the other side hung up (or reset) within the time
};

// What the other side says until it hangs up or ms pass.
Reply replyWithin(int fd, int ms) {
  Reply reply;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return reply;
    char buffer[64];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) {
      reply.closed = true;
      return reply;
    }
    reply.text.append(buffer, static_cast<size_t>(n));
  }
}

// Holds a socket at path and says "ok" to every connection until stopFd
// becomes readable; tells readyFd once it listens. Run as a helper.
int squat(const std::string& path, int readyFd, int stopFd) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  socklen_t length = 0;
  const sockaddr_un address = socketAddress(path, length);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0)
    return 1;
  if (write(readyFd, "r", 1) != 1) return 1;
  pollfd fds[2] = {{fd, POLLIN, 0}, {stopFd, POLLIN, 0}};
  while (poll(fds, 2, 10000) > 0 && !fds[1].revents) {
    const int client = accept(fd, nullptr, nullptr);
    if (client < 0) continue;
    send(client, "ok\n", 3, MSG_NOSIGNAL);
    close(client);
  }
  return 0;
}

// Claims folder as a second start; how long that took in ms.
double timedSecondStart(const std::string& folder, SingleInstance::Claim& claim) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SingleInstance::claim(folder, claim), nullptr);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

// The running instance for testFolder(), counting the requests it answers.
class Running {
 public:
  Running() : instance_(SingleInstance::claim(folder_, claim_)) {
    if (instance_) instance_->listen([this] { requests_.fetch_add(1); });
  }
  bool ok() const { return claim_ == SingleInstance::Claim::First && instance_; }
  const std::string& folder() const { return folder_; }
  int requests() const { return requests_.load(); }

 private:
  const std::string folder_ = testFolder();
  SingleInstance::Claim claim_ = SingleInstance::Claim::Failed;
  std::atomic<int> requests_{0};
  std::unique_ptr<SingleInstance> instance_;
};

}  // namespace

TEST_F(SingleInstanceTest, AnotherUserRunsTheSameFolderAsAProgramOfItsOwn) {
  Running first;
  ASSERT_TRUE(first.ok());
  const std::string folder = first.folder();
  const int code = runAsOtherUser([&folder] {
    SingleInstance::Claim claim = SingleInstance::Claim::Failed;
    const auto instance = SingleInstance::claim(folder, claim);
    return static_cast<int>(claim);
  });
  EXPECT_EQ(code, static_cast<int>(SingleInstance::Claim::First)) << helperNote(code);
  EXPECT_EQ(first.requests(), 0);
}

TEST_F(SingleInstanceTest, AConnectionFromAnotherUserIsRefused) {
  Running first;
  ASSERT_TRUE(first.ok());
  // The other user knocks on this user's socket with the very request a start sends.
  const std::string name = socketOf(first.folder());
  enum { Answered, HungUp, NoAnswer, NotConnected };
  const int code = runAsOtherUser([&name] {
    const int fd = connectTo(name);
    if (fd < 0) return static_cast<int>(NotConnected);
    send(fd, "front\n", 6, MSG_NOSIGNAL);
    const Reply reply = replyWithin(fd, 3000);
    close(fd);
    return static_cast<int>(reply.text == "ok\n" ? Answered : reply.closed ? HungUp : NoAnswer);
  });
  EXPECT_TRUE(code == NotConnected || code == HungUp) << code << " " << helperNote(code);
  EXPECT_EQ(first.requests(), 0);  // nothing came to the front

  // The same user is still answered.
  const int fd = connectTo(name);
  ASSERT_GE(fd, 0);
  send(fd, "front\n", 6, MSG_NOSIGNAL);
  EXPECT_EQ(replyWithin(fd, 3000).text, "ok\n");
  close(fd);
  EXPECT_EQ(first.requests(), 1);
}

// Another user tries to take the name before this user's first start, and to
// fill the running one's queue: neither may stop or hold up a start.
TEST_F(SingleInstanceTest, AnotherUserCannotTakeTheNameOrHoldUpAStart) {
  const std::string folder = testFolder();
  const std::string path = socketOf(folder);
  ASSERT_FALSE(path.empty());
  int ready[2], stop[2];
  ASSERT_EQ(pipe2(ready, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
  const pid_t squatter = startAsOtherUser([&] {
    close(ready[0]);
    close(stop[1]);  // so that the parent's close ends it
    return squat(path, ready[1], stop[0]);
  });
  close(ready[1]);
  close(stop[0]);
  char byte = 0;
  pollfd p{ready[0], POLLIN, 0};
  const bool squatting = poll(&p, 1, 2000) == 1 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  SingleInstance::Claim claim = SingleInstance::Claim::Failed;
  auto instance = SingleInstance::claim(folder, claim);
  close(stop[1]);
  const int code = waitForHelper(squatter);
  ASSERT_NE(code, kCannotChangeUser) << helperNote(code);
  EXPECT_FALSE(squatting) << "another user holds the name";
  EXPECT_EQ(claim, SingleInstance::Claim::First);
  ASSERT_TRUE(instance);
  ASSERT_TRUE(instance->listen([] {}));

  // Connections the other user holds open while this user starts again.
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  const pid_t filler = startAsOtherUser([&] {
    close(report[0]);
    char held = 0;
    for (int i = 0; i < 64; ++i) held = static_cast<char>(held + (connectTo(path) >= 0));
    if (write(report[1], &held, 1) != 1) return 1;
    sleepMs(3000);
    return 0;
  });
  close(report[1]);
  char held = -1;
  pollfd r{report[0], POLLIN, 0};
  const bool reported = poll(&r, 1, 2000) == 1 && read(report[0], &held, 1) == 1;
  close(report[0]);
  SingleInstance::Claim second = SingleInstance::Claim::Failed;
  const double ms = timedSecondStart(folder, second);
  kill(filler, SIGKILL);
  waitForHelper(filler);
  ASSERT_TRUE(reported);
  EXPECT_EQ(held, 0) << "another user reached the socket";
  EXPECT_EQ(second, SingleInstance::Claim::Second);
  EXPECT_LT(ms, 1000.0);
}

TEST_F(SingleInstanceTest, PeersThatSayNothingOrSomethingElseDoNotHoldUpASecondStart) {
  Running first;
  ASSERT_TRUE(first.ok());
  const std::string name = socketOf(first.folder());
  SingleInstance::Claim claim = SingleInstance::Claim::Failed;
  const double normalMs = timedSecondStart(first.folder(), claim);
  ASSERT_EQ(claim, SingleInstance::Claim::Second);

  struct Peer {
    std::string what;
    std::string says;
  };
  std::vector<Peer> peers = {
      {"says something else", "hello\n"},
      {"says too much without a line end", std::string(64, 'x')},
      {"stops halfway through the request", "fro"},
  };
  // More silent ones than the listener reads at once.
  for (int i = 0; i < 12; ++i) peers.push_back({"silent peer " + std::to_string(i), ""});
  std::vector<int> fds;
  for (const Peer& peer : peers) {
    fds.push_back(connectTo(name));
    ASSERT_GE(fds.back(), 0) << peer.what;
    if (!peer.says.empty()) send(fds.back(), peer.says.data(), peer.says.size(), MSG_NOSIGNAL);
  }
  claim = SingleInstance::Claim::Failed;
  const double ms = timedSecondStart(first.folder(), claim);
  std::printf("[ measure  ] second start alone %.1f ms, behind %zu odd peers %.1f ms\n", normalMs,
              peers.size(), ms);
  EXPECT_EQ(claim, SingleInstance::Claim::Second);
  EXPECT_LT(ms, normalMs + 500);

  // Each odd peer is dropped, unanswered, and none brought anything to the front.
  for (size_t i = 0; i < peers.size(); ++i) {
    const Reply reply = replyWithin(fds[i], 5000);
    EXPECT_TRUE(reply.closed) << peers[i].what;
    EXPECT_EQ(reply.text, "") << peers[i].what;
    close(fds[i]);
  }
  EXPECT_EQ(first.requests(), 2);
}

// A list of files larger than the socket's buffer (about 320 KB against the
// usual 208 KB) still arrives whole: the second start waits for room instead
// of giving up on a full buffer.
TEST_F(SingleInstanceTest, AFileListLargerThanTheSocketBufferArrivesWhole) {
  const std::string folder = testFolder();
  SingleInstance::Claim claim = SingleInstance::Claim::Failed;
  const auto first = SingleInstance::claim(folder, claim);
  ASSERT_EQ(claim, SingleInstance::Claim::First);
  std::mutex lock;
  std::vector<std::string> received;
  ASSERT_TRUE(first->listen([&](std::vector<std::string> files) {
    const std::lock_guard<std::mutex> hold(lock);
    received = std::move(files);
  }));
  std::vector<std::string> files;
  for (int i = 0; i < 1500; ++i)
    files.push_back("/music/" + std::string(200, static_cast<char>('a' + i % 26)) +
                    std::to_string(i) + ".mp3");
  claim = SingleInstance::Claim::Failed;
  EXPECT_EQ(SingleInstance::claim(folder, claim, files), nullptr);
  EXPECT_EQ(claim, SingleInstance::Claim::Second);
  const std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(received, files);
}

// A request that arrives in pieces, each one waking the listener on its own,
// is read whole: nothing read at an earlier wake-up is lost.
TEST_F(SingleInstanceTest, ARequestThatArrivesInPiecesIsReadWhole) {
  const std::string folder = testFolder();
  FileListRecorder recorder;
  ASSERT_TRUE(recorder.start(folder));
  const std::string request("open 22\n/music/a.mp3\0/music/b\0", 30);
  const std::vector<std::vector<size_t>> cuts = {{3}, {8}, {12}, {3, 8, 20}};
  for (const auto& at : cuts) {
    SCOPED_TRACE(testing::Message() << "cut at " << at.front() << ", " << at.size() << " cuts");
    const int fd = connectTo(socketOf(folder));
    ASSERT_GE(fd, 0);
    size_t sent = 0;
    for (size_t cut : at) {
      send(fd, request.data() + sent, cut - sent, MSG_NOSIGNAL);
      sent = cut;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));  // read before the rest comes
    }
    send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    EXPECT_EQ(replyWithin(fd, 2000).text, "ok\n");
    close(fd);
  }
  const auto received = recorder.lists();
  ASSERT_EQ(received.size(), cuts.size());
  for (const auto& files : received)
    EXPECT_EQ(files, (std::vector<std::string>{"/music/a.mp3", "/music/b"}));
}

// The files of a second start reach the running one byte for byte; requests
// that announce a wrong length, lack a path's end or hold an empty path are
// dropped unanswered.
TEST_F(SingleInstanceTest, ASecondStartHandsOverItsFilesUnchanged) {
  const std::string folder = testFolder();
  FileListRecorder recorder;
  ASSERT_TRUE(recorder.start(folder));
  const std::vector<std::string> files = {"/music/with space/a b.mp3", "/music/\xff\xfe latin.ogg",
                                          "/music/new\nline.wav"};
  SingleInstance::Claim claim = SingleInstance::Claim::Failed;
  EXPECT_EQ(SingleInstance::claim(folder, claim, files), nullptr);
  EXPECT_EQ(claim, SingleInstance::Claim::Second);
  claim = SingleInstance::Claim::Failed;
  EXPECT_EQ(SingleInstance::claim(folder, claim), nullptr);  // a plain start: no files
  EXPECT_EQ(claim, SingleInstance::Claim::Second);

  const std::string name = socketOf(folder);
  const std::string bad[] = {
      std::string("open 99999999\n"), std::string("open 0\n"),
      std::string("open x\n"),        std::string("open 2\nab", 9),
      std::string("open 1\n\0", 8),   std::string("open 4\nab\0c", 11),
  };
  for (const std::string& request : bad) {
    const int fd = connectTo(name);
    ASSERT_GE(fd, 0);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    const Reply reply = replyWithin(fd, 2000);
    EXPECT_EQ(reply.text, "") << request;
    close(fd);
  }
  const auto received = recorder.lists();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0], files);
  EXPECT_TRUE(received[1].empty());
}

namespace {

// Waits up to ms for the socket and lock files of folder's running instance.
bool filesAreBack(const std::string& folder, int ms) {
  const std::string socket = socketOf(folder);
  for (int waited = 0; waited < ms; waited += 10) {
    struct stat info;
    if (lstat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) &&
        lstat((socket + ".lock").c_str(), &info) == 0 && S_ISREG(info.st_mode))
      return true;
    sleepMs(10);
  }
  return false;
}

}  // namespace

// The same user moves, removes or replaces the running instance's files, or
// makes its runtime folder again: the running one takes its name back, so a
// later start still reaches it instead of running beside it.
TEST_F(SingleInstanceTest, TheRunningInstanceTakesBackItsFilesWhenTheyGo) {
  namespace fs = std::filesystem;
  const std::string folder = runtime().substr(0, runtime().size() - 1);
  const auto remake = [&folder] { return mkdir(folder.c_str(), 0700) == 0; };
  // The listener may make its files again while the folder is being removed,
  // as it would under a user's rm -r: removing is repeated until it is gone.
  const auto removeFolder = [&folder] {
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::error_code error;
      fs::remove_all(folder, error);
      if (!fs::exists(folder, error)) return true;
      sleepMs(5);
    }
    return false;
  };
  struct Case {
    const char* what;
    std::function<bool(const std::string& socket)> change;
  };
  const Case cases[] = {
      {"socket file moved away",
       [](const std::string& socket) {
         return rename(socket.c_str(), (socket + ".old").c_str()) == 0;
       }},
      {"socket file replaced by a plain file",
       [](const std::string& socket) {
         // In one step: the listener may take the name back between two.
         const std::string plain = socket + ".plain";
         return bool(std::ofstream(plain) << "x") && rename(plain.c_str(), socket.c_str()) == 0;
       }},
      {"lock file moved away",
       [](const std::string& socket) {
         return rename((socket + ".lock").c_str(), (socket + ".old").c_str()) == 0;
       }},
      {"both files removed",
       [](const std::string& socket) {
         return unlink(socket.c_str()) == 0 && unlink((socket + ".lock").c_str()) == 0;
       }},
      {"folder moved away and made again",
       [&](const std::string&) {
         return rename(folder.c_str(), (folder + ".old").c_str()) == 0 && remake();
       }},
      {"folder removed and made again",
       [&](const std::string&) { return removeFolder() && remake(); }},
      {"folder made again, private only a moment later",
       [&](const std::string&) {
         if (!removeFolder() || mkdir(folder.c_str(), 0755) != 0) return false;
         sleepMs(100);  // the listener sees the open folder first
         return chmod(folder.c_str(), 0700) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      Running first;
      ASSERT_TRUE(first.ok());
      const std::string socket = socketOf(first.folder());
      ASSERT_TRUE(c.change(socket));
      EXPECT_TRUE(filesAreBack(first.folder(), 2000));
      SingleInstance::Claim second = SingleInstance::Claim::Failed;
      EXPECT_LT(timedSecondStart(first.folder(), second), 1000.0);
      EXPECT_EQ(second, SingleInstance::Claim::Second);
      EXPECT_EQ(first.requests(), 1);
    }
    // Once it ends, the name is free again.
    SingleInstance::Claim next = SingleInstance::Claim::Failed;
    EXPECT_TRUE(SingleInstance::claim(testFolder(), next));
    EXPECT_EQ(next, SingleInstance::Claim::First);
    std::error_code ignored;
    fs::remove_all(folder + ".old", ignored);
    fs::remove(socketOf(testFolder()) + ".old", ignored);
  }
}

// An instance that lost its folder to a later start leaves that start's
// socket file alone when it ends. Neither listens, so neither takes files back.
TEST_F(SingleInstanceTest, AnEndingInstanceLeavesALaterHoldersSocketAlone) {
  namespace fs = std::filesystem;
  const std::string folder = runtime().substr(0, runtime().size() - 1);
  SingleInstance::Claim claim = SingleInstance::Claim::Failed;
  auto earlier = SingleInstance::claim(testFolder(), claim);
  ASSERT_EQ(claim, SingleInstance::Claim::First);
  ASSERT_GT(fs::remove_all(folder), 0u);
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  claim = SingleInstance::Claim::Failed;
  const auto later = SingleInstance::claim(testFolder(), claim);
  ASSERT_EQ(claim, SingleInstance::Claim::First);
  earlier.reset();
  EXPECT_TRUE(fs::is_socket(socketOf(testFolder())));
}
