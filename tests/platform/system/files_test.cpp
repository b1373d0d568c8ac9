/*
 * Tests the file layer against a fresh temporary folder for each test; the Files fixture's at()
 * joins a UTF-16 name onto that folder. The tests cover File reads, writes and seeks, wildcard
 * listing with type flags, names that are not valid UTF-8, reads that refuse pipes without
 * blocking, whole-file reads with a limit, atomic replacement and how it fails, cleanup of stale
 * temporary files, and the executable's own folder. Setup and checks use the standard library
 * directly, so they do not depend on the code under test. Helper classes hold a process-wide
 * change (a file size limit or a umask) or a thread for one scope, and undo or join it in their
 * destructors.
 */
#include "platform/system/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"
#include "util/path.h"
#include "util/utf.h"

namespace qv::platform {
namespace {

using test::TempFolder;

std::vector<uint8_t> toBytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Binary mode keeps the bytes as given, and the temporary stream flushes and closes at the end of
// the statement, before the code under test looks at the file.
void writeRaw(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string readRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorts the names, so comparisons against fixed lists do not depend on the order a listing
// returns.
std::vector<std::u16string> names(const std::vector<FolderEntry>& entries) {
  std::vector<std::u16string> result;
  for (const auto& entry : entries) result.push_back(entry.name);
  std::sort(result.begin(), result.end());
  return result;
}

class Files : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp.created()); }
  std::u16string at(std::u16string_view name) const { return temp.path16() + std::u16string(name); }
  TempFolder temp;
};

TEST_F(Files, WriteReadSeekAndSize) {
  {
    File file = File::createReplacing(at(u"data.bin"));
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.write("0123456789", 10));
    EXPECT_TRUE(file.close());
  }
  File file = File::openForReading(at(u"data.bin"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file.size(), 10);
  char buffer[16] = {};
  EXPECT_EQ(file.read(buffer, 4), 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // After 4 bytes read and 2 skipped, the position is 6; from the end of the 10-byte file, -3
  // gives 7, which leaves 3 bytes to read.
  EXPECT_EQ(file.seek(2, SeekOrigin::Current), 6);
  EXPECT_EQ(file.seek(-3, SeekOrigin::End), 7);
  EXPECT_EQ(file.read(buffer, sizeof buffer), 3);  // short only at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
  // Seeking past the end succeeds and returns a position above 4 GiB intact, while a negative
  // absolute position fails with -1.
  EXPECT_EQ(file.seek(5'000'000'000LL, SeekOrigin::Begin), 5'000'000'000LL);  // 64-bit
  EXPECT_EQ(file.seek(-1, SeekOrigin::Begin), -1);

  File moved = std::move(file);
  EXPECT_FALSE(file);
  EXPECT_EQ(moved.seek(0, SeekOrigin::Begin), 0);
}

TEST_F(Files, OpenRefusesMissingFilesAndFolders) {
  EXPECT_FALSE(File::openForReading(at(u"missing.mp3")));
  EXPECT_FALSE(File::openForReading(temp.path16()));
  EXPECT_FALSE(File::openForReading(u""));
  EXPECT_FALSE(File::createReplacing(at(u"no-such-folder/x")));
  // A zero unit must not cut the name short and open another file.
  writeRaw(temp.path() + "a", "x");
  // The three-unit name holds a zero in the middle; if it were cut at that zero as a C string, it
  // would open the existing file a.
  EXPECT_FALSE(File::openForReading(at(std::u16string(u"a\0b", 3))));
}

TEST_F(Files, CreateReplacingEmptiesAnExistingFile) {
  writeRaw(temp.path() + "config.dat", "old content");
  File file = File::createReplacing(at(u"config.dat"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file.size(), 0);
  EXPECT_TRUE(file.write("new", 3));
  file.close();
  EXPECT_EQ(readRaw(temp.path() + "config.dat"), "new");
}

TEST_F(Files, NameThatIsNotUtf8IsListedAndOpensAgain) {
  const std::string rawName = "caf\xE9 \xFF\xC3.mp3";  // Latin-1 bytes and a torn sequence
  writeRaw(temp.path() + rawName, "song bytes");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*.mp3"), entries));
  ASSERT_EQ(entries.size(), 1u);
  // Each byte that is not part of valid UTF-8 is listed as the unit 0xDC00 plus that byte, so E9
  // becomes DCE9; the valid characters stay as they are.
  EXPECT_EQ(entries[0].name, u"caf\xDCE9 \xDCFF\xDCC3.mp3");

  // Opening by the listed name must turn those units back into the same raw bytes, or the file
  // would not be found.
  File file = File::openForReading(at(entries[0].name));
  ASSERT_TRUE(file);
  char buffer[32] = {};
  EXPECT_EQ(std::string(buffer, file.read(buffer, sizeof buffer)), "song bytes");

  CFile stream = openCFile(at(entries[0].name), "rb");
  ASSERT_TRUE(stream);
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream.get()), 10u);

  // Written back under the listed name, it reaches the same bytes on disk.
  ASSERT_TRUE(replaceFileAtomically(at(entries[0].name), toBytes("saved")));
  // Reading by the raw name gives the new content, so the replace wrote to the original file
  // rather than to a differently spelled name.
  EXPECT_EQ(readRaw(temp.path() + rawName), "saved");
}

TEST_F(Files, ListingMatchesWildcardWithoutLetterCaseAndFlagsFolders) {
  for (const char* name : {"SONG.MP3", "b.mp3", "c.ogg", "d.mp3.txt"})
    writeRaw(temp.path() + name, "");
  std::filesystem::create_directory(temp.path() + "Album");
  std::filesystem::create_directory_symlink(temp.path() + "Album", temp.path() + "Linked");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*.mp3"), entries));
  // Matching ignores letter case, so SONG.MP3 is included, and it covers the whole name, so
  // d.mp3.txt is left out.
  EXPECT_EQ(names(entries), (std::vector<std::u16string>{u"SONG.MP3", u"b.mp3"}));

  ASSERT_TRUE(listFolder(at(u"*"), entries));
  EXPECT_EQ(names(entries), (std::vector<std::u16string>{u"Album", u"Linked", u"SONG.MP3", u"b.mp3",
                                                         u"c.ogg", u"d.mp3.txt"}));
  for (const auto& entry : entries) {
    EXPECT_EQ(entry.isFolder, entry.name == u"Album" || entry.name == u"Linked")
        << util::toUtf8(entry.name);
  }
}

// Only regular files, or links to them, are files: a pipe would block whoever
// opens it.
TEST_F(Files, ListingFlagsRegularFilesAndNameExistsSeesEveryKind) {
  writeRaw(temp.path() + "plain.so", "");
  std::filesystem::create_directory(temp.path() + "folder.so");
  ASSERT_EQ(::mkfifo((temp.path() + "pipe.so").c_str(), 0600), 0);
  std::filesystem::create_symlink(temp.path() + "plain.so", temp.path() + "link.so");
  std::filesystem::create_symlink(temp.path() + "pipe.so", temp.path() + "link-to-pipe.so");
  std::filesystem::create_symlink(temp.path() + "gone.so", temp.path() + "dangling.so");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*.so"), entries));
  ASSERT_EQ(entries.size(), 6u);
  for (const auto& entry : entries) {
    SCOPED_TRACE(util::toUtf8(entry.name));
    // A link counts as a file only when its target is a regular file, so link-to-pipe and
    // dangling.so are not files.
    EXPECT_EQ(entry.isFile, entry.name == u"plain.so" || entry.name == u"link.so");
    EXPECT_EQ(entry.isFolder, entry.name == u"folder.so");
    // nameExists is true for every listed kind, even the dangling link whose target is missing.
    EXPECT_TRUE(nameExists(at(entry.name)));
  }
  EXPECT_FALSE(nameExists(at(u"gone.so")));
}

// A pipe opened for reading waits for a writer; the release thread plays one
// after a second, so a reader that would wait shows as slow instead of hanging.
class PipeRelease {
 public:
  // After a second, the thread opens the pipe for writing without blocking; if no reader is
  // waiting, that open fails and the thread just ends.
  explicit PipeRelease(std::string path)
      : thread_([path = std::move(path)] {
          std::this_thread::sleep_for(std::chrono::seconds(1));
          const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }) {}
  // Joining here means each pipe case lasts about a second overall, even when the reader returned
  // at once.
  ~PipeRelease() { thread_.join(); }

 private:
  std::thread thread_;
};

template <typename Call>
double secondsOf(Call call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whatever is there by a name that is not a regular file is refused at once,
// and told apart from nothing being there at all.
TEST_F(Files, ReadingRefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(::mkfifo((temp.path() + "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(temp.path() + "pipe", temp.path() + "link-to-pipe");
  std::filesystem::create_symlink(temp.path() + "gone", temp.path() + "dangling");
  std::filesystem::create_directory(temp.path() + "folder");
  writeRaw(temp.path() + "plain", "abc");
  std::filesystem::create_symlink(temp.path() + "plain", temp.path() + "link-to-plain");

  const struct {
    const char16_t* name;
    ReadStatus status;
  } cases[] = {
      {u"pipe", ReadStatus::Failed},        {u"link-to-pipe", ReadStatus::Failed},
      {u"dangling", ReadStatus::Failed},    {u"folder", ReadStatus::Failed},
      {u"missing", ReadStatus::Missing},    {u"plain", ReadStatus::Read},
      {u"link-to-plain", ReadStatus::Read},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(util::toUtf8(c.name));
    std::optional<PipeRelease> release;
    // Both pipe cases get a writer, so a reader that blocks on open is released and shows up as
    // slower than 0.5 s instead of hanging the test.
    if (std::u16string_view(c.name).ends_with(u"pipe")) release.emplace(temp.path() + "pipe");
    // The vector starts as x, so the check below shows that a failed read leaves it untouched and
    // a successful one replaces it.
    std::vector<uint8_t> bytes{'x'};
    ReadOutcome outcome;
    EXPECT_LT(secondsOf([&] { outcome = readFileStart(at(c.name), bytes, 2); }), 0.5);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(bytes, c.status == ReadStatus::Read ? toBytes("ab") : toBytes("x"));
    EXPECT_LT(secondsOf([&] {
                EXPECT_EQ(bool(openCFile(at(c.name), "rb")), c.status == ReadStatus::Read);
              }),
              0.5);
  }
}

TEST_F(Files, ListingAMissingFolderFails) {
  // The entry already in the vector checks that a failed listing clears it instead of leaving
  // stale results.
  std::vector<FolderEntry> entries{{u"stale", false}};
  EXPECT_FALSE(listFolder(at(u"gone/*"), entries));
  EXPECT_TRUE(entries.empty());
}

TEST_F(Files, DeleteFile) {
  writeRaw(temp.path() + "default-480-640.sk2", "x");
  EXPECT_TRUE(deleteFile(at(u"default-480-640.sk2")));
  EXPECT_FALSE(std::filesystem::exists(temp.path() + "default-480-640.sk2"));
  EXPECT_FALSE(deleteFile(at(u"default-480-640.sk2")));
}

TEST_F(Files, ReadWholeFileHonoursItsLimit) {
  writeRaw(temp.path() + "preset.eql", "0123456789");
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(readWholeFile(at(u"preset.eql"), bytes));
  EXPECT_EQ(bytes, toBytes("0123456789"));
  // A limit of 9 is below the 10-byte size, so the read fails instead of returning a cut-short
  // file.
  EXPECT_FALSE(readWholeFile(at(u"preset.eql"), bytes, 9));
  EXPECT_FALSE(readWholeFile(at(u"missing"), bytes));
}

// Lowers the largest file this process may write, so a write fails halfway
// even for root. The signal the kernel sends at the limit is ignored meanwhile.
class FileSizeLimit {
 public:
  // Saves the current limits for the destructor and ignores SIGXFSZ, whose default action ends the
  // process; with it ignored, a write past the limit fails with an error instead.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit is lowered, so raising it back in the destructor stays within the
    // unchanged hard limit.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  sighandler_t previousHandler_;
};

TEST_F(Files, AtomicReplaceWritesTheNewContentAndLeavesNoTemporary) {
  writeRaw(temp.path() + "playlist.qpl", "old");
  ASSERT_TRUE(replaceFileAtomically(at(u"playlist.qpl"), toBytes("new list")));
  EXPECT_EQ(readRaw(temp.path() + "playlist.qpl"), "new list");
  ASSERT_TRUE(replaceFileAtomically(at(u"config.dat"), toBytes("")));  // no old file
  EXPECT_EQ(readRaw(temp.path() + "config.dat"), "");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*"), entries));
  EXPECT_EQ(names(entries), (std::vector<std::u16string>{u"config.dat", u"playlist.qpl"}));
}

TEST_F(Files, AtomicReplaceThatFailsMidwayKeepsTheOldFile) {
  writeRaw(temp.path() + "playlist.qpl", "old playlist");
  const std::vector<uint8_t> large(64 * 1024, 0x5A);
  bool replaced = true;
  {
    // The 64 KiB content cannot fit under the 4096-byte limit, so the replace fails while it
    // writes the temporary file, before the target is touched.
    FileSizeLimit limit(4096);  // the temporary file stops growing at 4 KiB
    replaced = replaceFileAtomically(at(u"playlist.qpl"), large);
  }
  EXPECT_FALSE(replaced);
  EXPECT_EQ(readRaw(temp.path() + "playlist.qpl"), "old playlist");

  // The rename itself fails when the target is a folder that is not empty.
  std::filesystem::create_directories(temp.path() + "preset.eql/inside");
  // This time the temporary file is written in full; the final rename over the non-empty folder is
  // the step that fails.
  EXPECT_FALSE(replaceFileAtomically(at(u"preset.eql"), toBytes("presets")));
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() + "preset.eql/inside"));

  EXPECT_FALSE(replaceFileAtomically(at(u"no-such-folder/config.dat"), toBytes("x")));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*"), entries));
  EXPECT_EQ(names(entries), (std::vector<std::u16string>{u"playlist.qpl", u"preset.eql"}))
      << "a temporary file was left behind";
}

// lstat reports a link's own type rather than its target's; if the call fails, the zeroed struct
// gives 0.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode;
}

// Sets the umask for one test and gives the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : saved_(::umask(mask)) {}
  ~Umask() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// A link to a regular file stays a link and its file, in another folder,
// gets the content; a link to anything else becomes a file of the default
// permissions, never the permissions of what it led to.
TEST_F(Files, AtomicReplaceKeepsLinksToFilesAndNeverCopiesTheModeOfOtherThings) {
  // A zero mask means new files get exactly the mode they are created with, so the 0644 checks
  // below see the mode the replace chooses, not one cut by the user's umask.
  const Umask mask(0);
  std::filesystem::create_directory(temp.path() + "real");
  writeRaw(temp.path() + "real/preset.eql", "old");
  ::chmod((temp.path() + "real/preset.eql").c_str(), 0600);
  std::filesystem::create_symlink(temp.path() + "real/preset.eql", temp.path() + "preset.eql");
  ASSERT_TRUE(replaceFileAtomically(at(u"preset.eql"), toBytes("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(temp.path() + "preset.eql"));
  EXPECT_EQ(readRaw(temp.path() + "real/preset.eql"), "new");
  EXPECT_EQ(modeOf(temp.path() + "real/preset.eql"), S_IFREG | 0600);

  ASSERT_EQ(::mkfifo((temp.path() + "pipe").c_str(), 0666), 0);
  std::filesystem::create_symlink(temp.path() + "pipe", temp.path() + "config.dat");
  // This link leads to a pipe, which is not a regular file, so the link is replaced by a new
  // regular file and the pipe keeps its 0666.
  ASSERT_TRUE(replaceFileAtomically(at(u"config.dat"), toBytes("settings")));
  EXPECT_EQ(modeOf(temp.path() + "config.dat"), S_IFREG | 0644);
  EXPECT_EQ(modeOf(temp.path() + "pipe"), S_IFIFO | 0666);

  ASSERT_TRUE(replaceFileAtomically(at(u"playlist.qpl"), toBytes("new file")));
  EXPECT_EQ(modeOf(temp.path() + "playlist.qpl"), S_IFREG | 0644);
}

TEST_F(Files, AtomicReplaceTellsWhyItFailed) {
  std::filesystem::create_directories(temp.path() + "preset.eql/inside");
  int error = 0;
  // The optional third argument receives the errno of the failing step, here the rename onto a
  // folder.
  EXPECT_FALSE(replaceFileAtomically(at(u"preset.eql"), toBytes("x"), &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(replaceFileAtomically(at(u"no-such-folder/config.dat"), toBytes("x"), &error));
  EXPECT_EQ(error, ENOENT);
}

// A temporary file is named after the process that writes it: one whose
// process is gone is removed, one of a living process stays.
TEST_F(Files, StaleTemporaryFilesOfEndedProcessesAreRemoved) {
  // The child exits at once and is reaped, which gives the id of a process that is no longer
  // running.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  const std::string stale = ".qv-tmp-" + std::to_string(child) + "-3";
  // The parent of this test process is still running, so its temporary file must stay.
  const std::string living = ".qv-tmp-" + std::to_string(::getppid()) + "-0";
  for (const std::string& name : {stale, living, std::string(".qv-tmp-x-1"), std::string("a.mp3")})
    writeRaw(temp.path() + name, "partial");
  // A folder with a stale-looking name is kept: only files are removed.
  std::filesystem::create_directory(temp.path() + ".qv-tmp-" + std::to_string(child) + "-4");

  // The return value counts the removed files, here only the one stale temporary.
  EXPECT_EQ(removeStaleTemporaryFiles(temp.path16()), 1);
  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*"), entries));
  std::vector<std::u16string> kept{util::fromUtf8(".qv-tmp-" + std::to_string(child) + "-4"),
                                   util::fromUtf8(living), u".qv-tmp-x-1", u"a.mp3"};
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(names(entries), kept);
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  const std::u16string executable = executablePath();
  ASSERT_FALSE(executable.empty());
  EXPECT_EQ(util::fileNameOfPath(executable), u"test_platform");
  const std::u16string folder = programFolder();
  ASSERT_FALSE(folder.empty());
  // The folder keeps its trailing separator, so appending the file name gives back the executable
  // path exactly.
  EXPECT_EQ(folder.back(), u'/');
  EXPECT_EQ(folder + u"test_platform", executable);
  EXPECT_TRUE(File::openForReading(executable));
}

}  // namespace
}  // namespace qv::platform
