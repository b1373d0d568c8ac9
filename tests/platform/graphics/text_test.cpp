/*
 * Tests text layout and drawing. layoutLines splits text into lines by width, line cap and format,
 * fitWithEllipsis shortens one line to end in "...", and Font with drawText renders onto a
 * Surface. The layout tests measure with units, one pixel per UTF-16 unit, so widths are character
 * counts; the render tests measure with a real Font and check where the ink lands.
 */
#include "platform/graphics/text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

using namespace qv::platform;

namespace {

// Every unit one pixel wide.
int units(std::u16string_view t) {
  return static_cast<int>(t.size());
}

// Wraps at spaces and cuts the last allowed line, or any word too wide for a line, to end in
// "...".
TextFormat wrapEllipsis() {
  TextFormat f;
  f.wordWrap = true;
  f.wordEllipsis = true;
  return f;
}

}  // namespace

TEST(TextLayout, LinesForWidthsAndFormats) {
  TextFormat single;
  TextFormat singleEllipsis;
  singleEllipsis.wordEllipsis = true;
  TextFormat wrap;
  wrap.wordWrap = true;
  struct Case {
    std::u16string text;
    int width;
    int maxLines;
    TextFormat format;
    std::vector<std::u16string> lines;
  };
  // "Some Band -" is 11 units plus 3 dots = 14, and "three..." is 8 of 9, showing "four" was
  // dropped by the two-line cap. A maxLines of 0 keeps every line, and in single-line format a \r
  // becomes a space instead of a break.
  const std::vector<Case> cases = {
      {u"Some Band - Some Song", 100, 1, single, {u"Some Band - Some Song"}},
      {u"Some Band - Some Song", 14, 1, single, {u"Some Band - Some Song"}},  // clipped when drawn
      {u"Some Band - Some Song", 14, 1, singleEllipsis, {u"Some Band -..."}},
      {u"Extraordinarily", 8, 1, singleEllipsis, {u"Extra..."}},
      {u"Pre\ramp", 10, 0, wrap, {u"Pre", u"amp"}},
      {u"a\r\nb\nc", 10, 0, wrap, {u"a", u"b", u"c"}},
      {u"one two three four", 9, 0, wrap, {u"one two", u"three", u"four"}},
      {u"one two three four", 9, 2, wrapEllipsis(), {u"one two", u"three..."}},
      {u"one two three four", 7, 1, wrapEllipsis(), {u"one..."}},
      {u"A&B C", 10, 0, wrap, {u"A&B C"}},  // no prefix characters
      {u"Pre\ramp", 10, 1, single, {u"Pre amp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
    EXPECT_EQ(layoutLines(c.text, c.width, c.maxLines, c.format, units), c.lines);
  }
}

TEST(TextLayout, LongWordsAreCutOnlyWithTheEllipsis) {
  TextFormat wrap;
  wrap.wordWrap = true;
  // "Supercalifragilistic" is 20 units, wider than 8: plain wrapping gives it its own uncut line,
  // and with the ellipsis it becomes "Super..." at exactly 8.
  EXPECT_EQ(layoutLines(u"ab Supercalifragilistic cd", 8, 0, wrap, units),
            (std::vector<std::u16string>{u"ab", u"Supercalifragilistic", u"cd"}));
  // Width 6 would fit "ab", the high surrogate and "..." exactly, so getting "ab..." shows the
  // pair is dropped whole.
  EXPECT_EQ(layoutLines(u"ab Supercalifragilistic cd", 8, 0, wrapEllipsis(), units),
            (std::vector<std::u16string>{u"ab", u"Super...", u"cd"}));
  // A surrogate pair is never split.
  EXPECT_EQ(fitWithEllipsis(u"ab\xD83D\xDE00xyz", 6, false, units), u"ab...");
}

// Names read from files have no length cap: fitting one must not measure a
// candidate per word or per unit. The work is counted in units measured.
TEST(TextLayout, FittingALongNameMeasuresLittleMoreThanItsLength) {
  std::u16string manyWords;
  for (int i = 0; i < 4000; ++i) manyWords += u"abc ";
  const std::u16string oneWord(16000, u'x');
  struct Case {
    const char* what;
    std::u16string text;
    int width;
    bool force;
    std::u16string fitted;
  };
  // Results fill the width: "abc abc abc" is 11 plus 3 dots = 14, and the 16000-unit word keeps 5
  // x's for 8.
  const Case cases[] = {
      {"many words", manyWords, 14, false, u"abc abc abc..."},
      {"many words, forced", manyWords, 18, true, u"abc abc abc abc..."},
      {"one long word", oneWord, 8, false, u"xxxxx..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    size_t measured = 0;
    const auto counting = [&measured](std::u16string_view t) {
      measured += t.size();
      return units(t);
    };
    EXPECT_EQ(fitWithEllipsis(c.text, c.width, c.force, counting), c.fitted);
    // The bound is 640000 units for a 16000-unit text; measuring the prefix at each word end of
    // manyWords would sum about 4000 x 8000 = 32 million.
    EXPECT_LT(measured, 40 * c.text.size());
  }
}

class TextRender : public ::testing::Test {
 protected:
  static std::set<uint16_t> colours(const Surface& s) {
    std::set<uint16_t> out;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x) out.insert(s.row(y)[x]);
    return out;
  }
  static Rect inked(const Surface& s, Colour background) {
    // Starting inverted lets the first inked pixel set all four sides; with no ink the result
    // stays inverted.
    Rect r{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (*s.pixel(x, y) != background)
          r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
               std::max(r.bottom, y + 1)};
    return r;
  }
};

TEST_F(TextRender, FontsHaveTheirHeightAndBoldIsWider) {
  for (int h : {10, 13, 20, 32}) {
    const Font f = Font::create(h);
    ASSERT_TRUE(f.valid());
    EXPECT_LE(f.height(), h);
    EXPECT_GE(f.height(), h - 2);
  }
  EXPECT_GT(Font::create(16, kWeightBold).width(u"Media browser"),
            Font::create(16).width(u"Media browser"));
  EXPECT_FALSE(Font::create(0).valid());
}

TEST_F(TextRender, ClearTypeBlendsAndPlainTextHasOnlyTwoColours) {
  Surface plain(120, 20), smooth(120, 20);
  plain.fill(kWhite);
  smooth.fill(kWhite);
  drawText(plain, Font::create(16, kWeightNormal, false), u"Quorvane", plain.bounds(), {}, kBlack);
  drawText(smooth, Font::create(16, kWeightNormal, true), u"Quorvane", smooth.bounds(), {}, kBlack);
  EXPECT_EQ(colours(plain), (std::set<uint16_t>{pack565(kWhite), pack565(kBlack)}));
  EXPECT_GT(colours(smooth).size(), 4u);
}

TEST_F(TextRender, TextStaysInsideItsRectangleAndAligns) {
  const Font f = Font::create(14);
  Surface s(100, 60);
  s.fill(kWhite);
  const Rect box{10, 10, 60, 40};
  TextFormat format = wrapEllipsis();
  drawText(s, f, u"A rather long song title that cannot fit", box, format, kBlack);
  const Rect ink = inked(s, kWhite);
  EXPECT_GE(ink.left, box.left);
  EXPECT_GE(ink.top, box.top);
  EXPECT_LE(ink.right, box.right);
  EXPECT_LE(ink.bottom, box.bottom);
  const auto lines = layoutLines(u"A rather long song title that cannot fit", box.width(),
                                 box.height() / f.height(), format,
                                 [&](std::u16string_view t) { return f.width(t); });
  // The box is 50 x 30 and the font 12 to 14 high, so 30 / height allows exactly 2 lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines.back().substr(lines.back().size() - 3), u"...");

  // Right-aligned on one line, a long title keeps its end visible.
  Surface t(60, 20);
  t.fill(kWhite);
  TextFormat right;
  right.horizontal = HAlign::Right;
  right.vertical = VAlign::Centre;
  drawText(t, f, u"/very/long/folder/path/Music", t.bounds(), right, kBlack);
  const Rect tail = inked(t, kWhite);
  EXPECT_GE(tail.right, 55);
  EXPECT_LE(tail.left, 2);
  const int middle = (tail.top + tail.bottom) / 2;
  EXPECT_NEAR(middle, 10, 2);
}
