#include "platform/system/files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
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

void writeRaw(const std::string& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string readRaw(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  EXPECT_EQ(file.seek(2, SeekOrigin::Current), 6);
  EXPECT_EQ(file.seek(-3, SeekOrigin::End), 7);
  EXPECT_EQ(file.read(buffer, sizeof buffer), 3);  // short only at the end
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.read(buffer, sizeof buffer), 0);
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
  EXPECT_EQ(entries[0].name, u"caf\xDCE9 \xDCFF\xDCC3.mp3");

  File file = File::openForReading(at(entries[0].name));
  ASSERT_TRUE(file);
  char buffer[32] = {};
  EXPECT_EQ(std::string(buffer, file.read(buffer, sizeof buffer)), "song bytes");

  CFile stream = openCFile(at(entries[0].name), "rb");
  ASSERT_TRUE(stream);
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream.get()), 10u);

  // Written back under the listed name, it reaches the same bytes on disk.
  ASSERT_TRUE(replaceFileAtomically(at(entries[0].name), toBytes("saved")));
  EXPECT_EQ(readRaw(temp.path() + rawName), "saved");
}

TEST_F(Files, ListingMatchesWildcardWithoutLetterCaseAndFlagsFolders) {
  for (const char* name : {"SONG.MP3", "b.mp3", "c.ogg", "d.mp3.txt"})
    writeRaw(temp.path() + name, "");
  std::filesystem::create_directory(temp.path() + "Album");
  std::filesystem::create_directory_symlink(temp.path() + "Album", temp.path() + "Linked");

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*.mp3"), entries));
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
    EXPECT_EQ(entry.isFile, entry.name == u"plain.so" || entry.name == u"link.so");
    EXPECT_EQ(entry.isFolder, entry.name == u"folder.so");
    EXPECT_TRUE(nameExists(at(entry.name)));
  }
  EXPECT_FALSE(nameExists(at(u"gone.so")));
}

TEST_F(Files, ListingAMissingFolderFails) {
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
  EXPECT_FALSE(readWholeFile(at(u"preset.eql"), bytes, 9));
  EXPECT_FALSE(readWholeFile(at(u"missing"), bytes));
}

// Lowers the largest file this process may write, so a write fails halfway
// even for root. The signal the kernel sends at the limit is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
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
    FileSizeLimit limit(4096);  // the temporary file stops growing at 4 KiB
    replaced = replaceFileAtomically(at(u"playlist.qpl"), large);
  }
  EXPECT_FALSE(replaced);
  EXPECT_EQ(readRaw(temp.path() + "playlist.qpl"), "old playlist");

  // The rename itself fails when the target is a folder that is not empty.
  std::filesystem::create_directories(temp.path() + "preset.eql/inside");
  EXPECT_FALSE(replaceFileAtomically(at(u"preset.eql"), toBytes("presets")));
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() + "preset.eql/inside"));

  EXPECT_FALSE(replaceFileAtomically(at(u"no-such-folder/config.dat"), toBytes("x")));

  std::vector<FolderEntry> entries;
  ASSERT_TRUE(listFolder(at(u"*"), entries));
  EXPECT_EQ(names(entries), (std::vector<std::u16string>{u"playlist.qpl", u"preset.eql"}))
      << "a temporary file was left behind";
}

TEST(ProgramFolder, IsTheFolderOfTheRunningExecutable) {
  const std::u16string executable = executablePath();
  ASSERT_FALSE(executable.empty());
  EXPECT_EQ(util::fileNameOfPath(executable), u"test_platform");
  const std::u16string folder = programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), u'/');
  EXPECT_EQ(folder + u"test_platform", executable);
  EXPECT_TRUE(File::openForReading(executable));
}

}  // namespace
}  // namespace qv::platform
