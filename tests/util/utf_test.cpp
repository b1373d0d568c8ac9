/*
 * Tests the UTF-8 to UTF-16 conversion. Each byte of an invalid sequence becomes the unit 0xDC00
 * plus that byte, and encoding turns those units back into the raw byte, so any byte string
 * survives a round trip. Other lone surrogates encode as U+FFFD. The readable and file-URL
 * encoders are checked for how they treat escaped bytes.
 */
#include "util/utf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace qv::util {
namespace {

// Builds a byte string from ints, so tests can write bytes of 0x80 and above without char sign
// problems.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

TEST(Utf, DecodesValidSequences) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
  } const cases[] = {
      {"", u""},
      {"plain.mp3", u"plain.mp3"},
      {bytes({0xC3, 0xA9}), u"\u00E9"},
      {bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {bytes({0xEF, 0xBF, 0xBD}), u"\uFFFD"},
      {bytes({0xF0, 0x9F, 0x8E, 0xB5}), u"\U0001F3B5"},
      {bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\U0010FFFF"},
      {bytes({0x00, 0x41}), std::u16string(1, u'\0') + u"A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromUtf8(c.utf8), c.utf16);
    EXPECT_EQ(toUtf8(c.utf16), c.utf8);
  }
}

// Overlong forms, encoded surrogates and code points above U+10FFFF are all invalid. In each case
// every byte is escaped on its own, as 0xE9 becomes 0xDCE9, and decoding starts again at the next
// byte.
TEST(Utf, EscapesEachByteOfAnInvalidSequence) {
  struct Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
  } const cases[] = {
      {"lone continuation", bytes({0x80}), u"\xDC80"},
      {"latin-1 name", bytes({'c', 0xE9, '.', 'm'}), u"c\xDCE9.m"},
      {"overlong NUL", bytes({0xC0, 0x80}), u"\xDCC0\xDC80"},
      {"overlong 3-byte", bytes({0xE0, 0x9F, 0xBF}), u"\xDCE0\xDC9F\xDCBF"},
      {"encoded surrogate", bytes({0xED, 0xB2, 0x80}), u"\xDCED\xDCB2\xDC80"},
      {"above U+10FFFF", bytes({0xF4, 0x90, 0x80, 0x80}), u"\xDCF4\xDC90\xDC80\xDC80"},
      {"truncated at end", bytes({'a', 0xE2, 0x82}), u"a\xDCE2\xDC82"},
      {"valid after a bad lead", bytes({0xFF, 0xC3, 0xA9}), u"\xDCFF\u00E9"},
      {"bad continuation", bytes({0xC3, 'A'}),
       u"\xDCC3"
       u"A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fromUtf8(c.utf8), c.utf16) << c.what;
    EXPECT_EQ(toUtf8(c.utf16), c.utf8) << c.what;
  }
}

// Only 0xDC80 to 0xDCFF hold escaped bytes. Bytes below 0x80 are valid ASCII and are never
// escaped, so 0xDC7F, like 0xDD00 and any high surrogate without a following low one, encodes as
// EF BF BD.
TEST(Utf, LoneSurrogatesOutsideTheEscapeRangeBecomeReplacement) {
  const std::string replacement = bytes({0xEF, 0xBF, 0xBD});
  EXPECT_EQ(toUtf8(u"\xD800"), replacement);
  EXPECT_EQ(toUtf8(u"a\xDBFF"
                   u"b"),
            "a" + replacement + "b");
  EXPECT_EQ(toUtf8(u"\xDC7F"), replacement);
  EXPECT_EQ(toUtf8(u"\xDD00"), replacement);
  // A low surrogate before a high one is not a pair, so each half is replaced on its own.
  EXPECT_EQ(toUtf8(u"\xDFFF\xD800"), replacement + replacement);  // reversed pair
}

// The first assertion checks that the bytes come back exactly. The second checks that the decoded
// text is a fixed point, so a later conversion changes nothing.
void expectRoundTrip(const std::string& original) {
  const std::u16string decoded = fromUtf8(original);
  ASSERT_EQ(toUtf8(decoded), original) << testing::PrintToString(original);
  // Going through UTF-16 and back is stable from then on too.
  ASSERT_EQ(fromUtf8(toUtf8(decoded)), decoded);
}

// Covers all 65536 two-byte inputs, including every lead byte followed by every possible second
// byte.
TEST(Utf, EveryTwoByteStringSurvivesTheRoundTrip) {
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) expectRoundTrip(bytes({a, b}));
}

// Each of the four positions takes 23 values, giving 279841 strings that cover the lead bytes and
// the edge values of each continuation range.
TEST(Utf, BoundaryBytesInEveryFourByteCombinationSurviveTheRoundTrip) {
  // Lead bytes and the edges of each continuation range, where a decoder
  // accepts or rejects.
  const int edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                       0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  for (int a : edges)
    for (int b : edges)
      for (int c : edges)
        for (int d : edges) expectRoundTrip(bytes({a, b, c, d}));
}

TEST(Utf, RandomByteStringsSurviveTheRoundTrip) {
  // The fixed seed makes the 20000 random strings the same on every run, so a failure can be
  // reproduced.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 40);
  for (int i = 0; i < 20000; ++i) {
    std::string s(length(random), '\0');
    for (char& c : s) c = static_cast<char>(byte(random));
    expectRoundTrip(s);
  }
}

// Readers that need valid UTF-8 (the session bus) get U+FFFD for every lone
// surrogate, escaped bytes included; pairs and plain text pass unchanged.
TEST(Utf, ReadableUtf8ReplacesWhatIsNotText) {
  struct Case {
    const char* what;
    std::u16string utf16;
    std::string utf8;
  } const cases[] = {
      {"plain", u"Morning Strum", "Morning Strum"},
      {"escaped byte", u"Second\xDCFF Strum", "Second" + bytes({0xEF, 0xBF, 0xBD}) + " Strum"},
      {"two escaped bytes", u"\xDCC3\xDCA8", bytes({0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD})},
      {"lone high at end", u"a\xD83C", "a" + bytes({0xEF, 0xBF, 0xBD})},
      {"pair", u"\U0001F3B5", bytes({0xF0, 0x9F, 0x8E, 0xB5})},
  };
  // Unlike toUtf8, escaped bytes do not come back as raw bytes here; each becomes EF BF BD, while
  // a real pair still encodes as four bytes.
  for (const auto& c : cases) EXPECT_EQ(toReadableUtf8(c.utf16), c.utf8) << c.what;
}

// A file URL keeps the path's own bytes (escaped ones come back) and
// percent-encodes all but the unreserved characters and '/'.
TEST(Utf, FileUrlPercentEncodesThePathsBytes) {
  struct Case {
    std::u16string path;
    std::string url;
  } const cases[] = {
      {u"/music/a-b_c.~1.ogg", "file:///music/a-b_c.~1.ogg"},
      {u"/music/A - B.mp3", "file:///music/A%20-%20B.mp3"},
      {u"/m/\u00E9#?%.mp3", "file:///m/%C3%A9%23%3F%25.mp3"},
      {u"/m/c\xDCE9.mp3", "file:///m/c%E9.mp3"},
  };
  // The escaped unit 0xDCE9 comes back as the single byte E9, giving %E9, while a real é is
  // encoded as two UTF-8 bytes, %C3%A9.
  for (const auto& c : cases) EXPECT_EQ(fileUrl(c.path), c.url) << c.url;
}

}  // namespace
}  // namespace qv::util
