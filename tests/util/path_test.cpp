#include "util/path.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::util {
namespace {

struct PathCase {
  std::u16string path;
  std::u16string expected;
};

void PrintTo(const PathCase& c, std::ostream* os) {
  *os << "path of " << c.path.size() << " units";
}

TEST(PathHelpers, FolderOfPath) {
  const std::u16string longName(300, u'x');
  const PathCase cases[] = {
      {u"/music/a/song.mp3", u"/music/a/"},
      {u"/music/a/", u"/music/a/"},
      {u"/", u"/"},
      {u"song.mp3", u"song.mp3"},
      {u"", u""},
      // Only the first 260 units are searched for the separator.
      {u"/a/" + longName + u"/song.mp3", u"/a/"},
      {longName + u"/song.mp3", longName + u"/song.mp3"},
      {std::u16string(259, u'x') + u"/song", std::u16string(259, u'x') + u"/"},
      {std::u16string(260, u'x') + u"/song", std::u16string(260, u'x') + u"/song"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(folderOfPath(c.path), c.expected) << testing::PrintToString(c);
}

TEST(PathHelpers, FileNameOfPath) {
  const PathCase cases[] = {
      {u"/music/a/song.mp3", u"song.mp3"},
      {u"/music/a/", u"a/"},  // a trailing separator is not the one looked for
      {u"/", u"/"},
      {u"//", u"/"},
      {u"song.mp3", u"song.mp3"},
      {u"/song.mp3", u"song.mp3"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fileNameOfPath(c.path), c.expected) << testing::PrintToString(c);
}

TEST(PathHelpers, ParentFolder) {
  const PathCase cases[] = {
      {u"/a/b/", u"/a/"}, {u"/a/", u"/"},    {u"/", u"/"},  // the root stays the root
      {u"x", u"x"},                                         // any single unit is returned as it is
      {u"a/", u"a/"},                                       // no separator before the final unit
      {u"", u""},         {u"/a/b", u"/a/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParentFolder(c.path), c.expected) << testing::PrintToString(c);
}

TEST(PathHelpers, LastFolderName) {
  const PathCase cases[] = {
      {u"/a/b/", u"b"}, {u"/a/", u"a"}, {u"/Music Library/", u"Music Library"},
      {u"/", u"/"},     {u"a/", u"a/"}, {u"", u""},
      {u"//", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LastFolderName(c.path), c.expected) << testing::PrintToString(c);
}

TEST(PathHelpers, UpAndBackFindsTheFolderThatWasLeft) {
  const std::u16string folder = u"/media/Albums/";
  const std::u16string name = LastFolderName(folder);
  EXPECT_EQ(ParentFolder(folder) + name + u"/", folder);
}

int sign(int value) {
  return (value > 0) - (value < 0);
}

TEST(CompareNames, OrdersByFoldedCodeUnitsWithPrefixFirst) {
  struct Case {
    std::u16string a, b;
    int expected;  // sign of the result
  } const cases[] = {
      {u"abc", u"abc", 0},
      {u"ABC", u"abc", 0},
      {u"Song", u"sONG", 0},
      {u"", u"", 0},
      {u"abc", u"abd", -1},
      {u"ab", u"abc", -1},  // a prefix sorts first
      {u"abc", u"ab", 1},
      {u"", u"a", -1},
      // Folding happens before comparing: 'A' (0x41) becomes 'a' (0x61), which
      // is above '[' (0x5B) and '_' (0x5F), though 'A' itself is below them.
      {u"A", u"[", 1},
      {u"a", u"[", 1},
      {u"Z", u"_", 1},
      {u"@", u"a", -1},
      // Only ASCII letters fold: accented capitals keep their own value.
      {u"\u00C9", u"\u00E9", -1},
      {u"\u00C4x", u"\u00E4x", -1},
      {u"\u0130", u"i", 1},
      // Units compare as unsigned 16-bit values.
      {u"\uFFFF", u"a", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(CompareNames(c.a, c.b)), c.expected)
        << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    EXPECT_EQ(sign(CompareNames(c.b, c.a)), -c.expected);
  }
}

}  // namespace
}  // namespace qv::util
