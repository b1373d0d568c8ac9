// Reading the entries of M3U, M3U8 and PLS files and writing M3U8, from bytes
// made here: encodings, separators, comments, URLs, numbering and limits.

#include "lists/m3u_pls_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/utf.h"

using namespace qv;

namespace {

// Copies each char of the string into one byte, so escaped bytes such as "\xC3" reach the parser
// exactly as written, with no text conversion.
std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(ListFileParse, EntriesComeOutAsFullPathsInFileOrder) {
  // One byte longer than kMaxListLineBytes, so the "over the limit" case drops this line and still
  // reads the short line after it.
  const std::string longLine(lists::kMaxListLineBytes + 1, 'x');
  struct Case {
    const char* name;
    std::u16string listPath;
    std::string bytes;
    std::vector<std::u16string> want;
  };
  const std::vector<Case> cases = {
      {"relative, absolute, comments, CRLF and blanks",
       u"/m/l/a.m3u8",
       "#EXTM3U\r\n#EXTINF:12,A - B\r\nsong.mp3\r\n\r\n  /abs/x.ogg  \r\nsub/y.mp3",
       {u"/m/l/song.mp3", u"/abs/x.ogg", u"/m/l/sub/y.mp3"}},
      {"backslashes and dot folders",
       u"/m/l/a.m3u",
       "..\\o\\s.mp3\n.\\t.mp3\n/../../u.mp3\n",
       {u"/m/o/s.mp3", u"/m/l/t.mp3", u"/u.mp3"}},
      {"URLs are left out, a colon in a name is not a URL",
       u"/m/a.m3u",
       "http://radio/x.mp3\nfile:///m/y.mp3\nHTTPS://z/w.ogg\na:b.mp3\n",
       {u"/m/a:b.mp3"}},
      {"a UTF-8 byte-order mark is not part of the first entry",
       u"/m/a.m3u",
       "\xEF\xBB\xBFs.mp3\n",
       {u"/m/s.mp3"}},
      {"M3U as UTF-8 when all of it is valid",
       u"/m/a.m3u",
       "\xC3\x9C.mp3\n\xE2\x82\xAC.mp3\n",
       {u"/m/\u00DC.mp3", u"/m/\u20AC.mp3"}},
      {"M3U as Latin-1 when any of it is not UTF-8",
       u"/m/a.M3U",
       "\xC3\x9C.mp3\n\xDC.mp3\n",
       {u"/m/\u00C3\u009C.mp3", u"/m/\u00DC.mp3"}},
      {"M3U8 stays UTF-8, bytes outside it kept as escapes",
       u"/m/a.m3u8",
       "\xDC.mp3\n",
       {u"/m/\xDCDC.mp3"}},
      {"a line over the limit is dropped whole",
       u"/m/a.m3u",
       longLine + "\nok.mp3\n",
       {u"/m/ok.mp3"}},
      {"PLS: File lines by number, any case, the rest ignored",
       u"/m/l/b.PLS",
       "[playlist]\r\nFile2=two.mp3\r\nTitle1=One\r\nfile1=..\\one.mp3\r\nFILE10=ten.mp3\r\n"
       "File=no.mp3\r\nFilex=no.mp3\r\nFile3=\r\nNumberOfEntries=3\r\n",
       {u"/m/one.mp3", u"/m/l/two.mp3", u"/m/l/ten.mp3"}},
      {"PLS in an M3U's place reads as M3U", u"/m/a.m3u", "File1=x.mp3\n", {u"/m/File1=x.mp3"}},
      {"nothing", u"/m/a.m3u", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list's own path sets the folder that relative entries are joined to, and its extension
    // chooses the reading: ".m3u8" stays UTF-8, while ".m3u" and ".M3U" fall back to Latin-1. A
    // byte that is not UTF-8 comes back as 0xDC00 plus the byte, so 0xDC gives U+DCDC.
    EXPECT_EQ(lists::parseListFile(c.listPath, bytesOf(c.bytes)), c.want);
  }
}

TEST(ListFileWrite, PathsAreWrittenRelativeToTheFolderAndReadBackTheSame) {
  struct Case {
    std::u16string path, folder, relative;
  };
  // The "/m/lx/" case checks that "/m/l/" only matches a whole folder, not a shared run of
  // characters; a path that is already relative is returned unchanged.
  for (const Case& c : std::vector<Case>{
           {u"/m/l/a.mp3", u"/m/l/", u"a.mp3"},
           {u"/m/l/s/a.mp3", u"/m/l/", u"s/a.mp3"},
           {u"/m/o/a.mp3", u"/m/l/", u"../o/a.mp3"},
           {u"/m/lx/a.mp3", u"/m/l/", u"../lx/a.mp3"},
           {u"/x/a.mp3", u"/m/l/", u"../../x/a.mp3"},
           {u"/a.mp3", u"/", u"a.mp3"},
           {u"rel.mp3", u"/m/", u"rel.mp3"},
       }) {
    // The path is printed as UTF-8 only to name the failing case in the message.
    EXPECT_EQ(lists::relativePath(c.path, c.folder), c.relative) << util::toUtf8(c.path);
  }
  // Names that are not UTF-8 and non-ASCII names survive the round trip.
  const std::vector<std::u16string> entries = {u"/m/l/a.mp3", u"/m/o/\xDCFF.ogg",
                                               u"/m/l/\u00DCber/\u20AC.mp3"};
  // U+DCFF is written back as the single byte 0xFF, and the other names as UTF-8, each relative to
  // "/m/l/" under an "#EXTM3U" header.
  const std::vector<uint8_t> bytes = lists::m3u8Bytes(entries, u"/m/l/");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "#EXTM3U\na.mp3\n../o/\xFF.ogg\n\xC3\x9C"
            "ber/\xE2\x82\xAC.mp3\n");
  // Reading the bytes under a ".m3u8" name keeps them UTF-8, so 0xFF becomes U+DCFF again and the
  // list equals the one that was saved.
  EXPECT_EQ(lists::parseListFile(u"/m/l/saved.m3u8", bytes), entries);
}

}  // namespace
