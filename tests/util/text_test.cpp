/*
 * Tests the text helpers and the wildcard matcher. It checks padded decimal output, cutting at a
 * zero unit, shortening long names without splitting a surrogate pair, and '*'/'?' matching that
 * ignores case only for ASCII letters.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "util/wildcard.h"

namespace qv::util {
namespace {

TEST(Text, DecimalPadsLikePrintf) {
  EXPECT_EQ(decimal(0), u"0");
  EXPECT_EQ(decimal(7, 2), u"07");
  EXPECT_EQ(decimal(125, 2), u"125");
  // The width counts digits only and the sign goes in front of them, so -5 at width 2 gives "-05".
  EXPECT_EQ(decimal(-5, 2), u"-05");
  // INT64_MIN has no positive int64 counterpart, so this checks that its digits still come out
  // right.
  EXPECT_EQ(decimal(INT64_MIN), u"-9223372036854775808");
}

TEST(Text, UpToZeroStopsAtTheFirstZeroUnit) {
  // The length 5 is given explicitly so that the string keeps its embedded zero and everything
  // after it.
  EXPECT_EQ(upToZero(std::u16string(u"ab\0cd", 5)), u"ab");
  EXPECT_EQ(upToZero(u"abc"), u"abc");
  EXPECT_EQ(fromAscii("Exit"), u"Exit");
}

TEST(Text, ShortenedKeepsTheStartAndEndsWithAnEllipsis) {
  const std::u16string pair = u"\U0001F3B5";
  struct Case {
    std::u16string text;
    size_t maxUnits;
    std::u16string shown;
  } const cases[] = {
      {u"Rock", 4, u"Rock"},
      {u"Rocks", 4, u"R..."},
      {u"abcdefgh", 6, u"abc..."},
      {u"ab" + pair + u"cde", 6, u"ab..."},  // the pair would be split: it goes whole
      {u"a" + pair + u"cdef", 6, u"a" + pair + u"..."},
      {u"abcdef", 2, u"..."},  // room for less than the ellipsis
  };
  // The ellipsis takes three of maxUnits. "Rocks" at 4 keeps 1 unit plus "...". For "ab" + pair at
  // 6, the third unit kept would be the pair's first half, so the whole pair is dropped instead.
  for (const Case& c : cases) EXPECT_EQ(shortened(c.text, c.maxUnits), c.shown);
  const std::u16string name(65535, u'x');
  // Without a limit argument, the result is cut to kShownNameUnits.
  EXPECT_EQ(shortened(name).size(), kShownNameUnits);
}

TEST(Wildcard, MatchesAsciiLettersWithoutCase) {
  struct Case {
    std::u16string pattern, name;
    bool matches;
  } const cases[] = {
      {u"*.mp3", u"song.mp3", true},
      {u"*.mp3", u"SONG.MP3", true},
      {u"*.MP3", u"song.Mp3", true},
      {u"*.mp3", u".mp3", true},
      {u"*.mp3", u"song.mp3.part", false},
      {u"*.mp3", u"song.mp", false},
      {u"*.ogg", u"song.mp3", false},
      {u"default*.sk2", u"default-240-320.sk2", true},
      {u"default*.sk2", u"DEFAULT.SK2", true},
      {u"default*.sk2", u"my-default.sk2", false},
      {u"*", u"anything", true},
      {u"*", u"", true},
      {u"?", u"", false},
      {u"a?c", u"abc", true},
      {u"a?c", u"ac", false},
      {u"a*b*c", u"a-b-b-c", true},
      {u"a*b*c", u"a-b-b-d", false},
      {u"**x", u"x", true},
      // Only ASCII letters fold.
      {u"\u00E9*", u"\u00C9t\u00E9", false},
      {u"*.\u00E9", u"x.\u00E9", true},
      {u"[*", u"{x", false},
      {u"", u"", true},
      {u"", u"a", false},
  };
  for (const auto& c : cases) {
    // Edge cases here: '*' can match nothing (".mp3"), and two stars in a row act as one. '[' and
    // '{' differ by the same bit as upper and lower case, but they do not match because only
    // letters fold.
    EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches)
        << testing::PrintToString(c.pattern) << " vs " << testing::PrintToString(c.name);
  }
}

}  // namespace
}  // namespace qv::util
