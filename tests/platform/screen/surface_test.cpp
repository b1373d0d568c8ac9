#include "platform/screen/surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/drawing.h"

using namespace qv::platform;

namespace {

constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kGreen{0, 255, 0};

// One character per pixel: '.' black, 'r' red, 'b' blue, 'g' green, 'm' magenta, 'w' white.
std::vector<std::string> picture(const Surface& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) {
      const Colour c = *s.pixel(x, y);
      row += c == kBlack     ? '.'
             : c == kRed     ? 'r'
             : c == kBlue    ? 'b'
             : c == kGreen   ? 'g'
             : c == kMagenta ? 'm'
             : c == kWhite   ? 'w'
                             : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

Surface fromRows(const std::vector<std::string>& rows) {
  Surface s(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      const char c = rows[y][x];
      s.setPixel(x, y, c == 'r' ? kRed : c == 'b' ? kBlue : c == 'm' ? kMagenta : kBlack);
    }
  return s;
}

}  // namespace

TEST(Surface, KeyedCopyLeavesTheTargetWhereTheSourceIsMagenta) {
  const Surface icon = fromRows({"mrm", "rrr", "mbm"});
  Surface target(5, 4);
  target.fill(kGreen);
  target.copyKeyed(icon, 1, 1);
  EXPECT_EQ(picture(target), (std::vector<std::string>{"ggggg", "ggrgg", "grrrg", "ggbgg"}));
  // Stretched twice as wide, clipped at the right edge.
  target.fill(kGreen);
  target.copyKeyed(icon, Rect{-1, 0, 5, 3}, icon.bounds());
  EXPECT_EQ(picture(target), (std::vector<std::string>{"grrgg", "rrrrr", "gbbgg", "ggggg"}));
}

TEST(Surface, StretchIsNearestPixelAndCopiesClip) {
  const Surface src = fromRows({"rb", "bm"});
  Surface big(4, 4);
  big.stretchFrom(src, big.bounds(), src.bounds());
  EXPECT_EQ(picture(big), (std::vector<std::string>{"rrbb", "rrbb", "bbmm", "bbmm"}));
  Surface small(3, 2);
  small.copyFrom(big, -1, 1, Rect{0, 0, 4, 4});  // starts off the left edge
  EXPECT_EQ(picture(small), (std::vector<std::string>{"...", "rbb"}));
  // Overlapping copy within one surface moves the content as if through a copy.
  big.copyFrom(big, 0, 1, Rect{0, 0, 4, 3});
  EXPECT_EQ(picture(big), (std::vector<std::string>{"rrbb", "rrbb", "rrbb", "bbmm"}));
}

TEST(Surface, LoadsBottomUpPictures) {
  // 3 x 2, 5-5-5: rows padded to 8 bytes, the bottom row first.
  const std::vector<uint8_t> pixels555 = {
      0x1F, 0x7C, 0x00, 0x7C, 0x1F, 0x00, 0, 0,  // bottom: magenta, red, blue
      0x00, 0x00, 0xFF, 0xFF, 0x00, 0x7C, 0, 0,  // top: black, white (bit 15 set), red
  };
  auto s = Surface::fromBottomUp555(3, 2, pixels555);
  ASSERT_TRUE(s);
  EXPECT_EQ(picture(*s), (std::vector<std::string>{".wr", "mrb"}));
  EXPECT_FALSE(Surface::fromBottomUp555(3, 2, std::span(pixels555).first(15)));
  EXPECT_FALSE(Surface::fromBottomUp555(0, 2, pixels555));

  // 2 x 1, 24-bit blue-green-red, padded to 8 bytes.
  const std::vector<uint8_t> pixels24 = {0, 0, 255, 255, 0, 0, 0, 0};
  auto t = Surface::fromBottomUp24(2, 1, pixels24);
  ASSERT_TRUE(t);
  EXPECT_EQ(picture(*t), (std::vector<std::string>{"rb"}));
  EXPECT_FALSE(Surface::fromBottomUp24(2, 2, pixels24));
  EXPECT_FALSE(t->pixel(2, 0));
  EXPECT_FALSE(t->pixel(-1, 0));
}

TEST(Drawing, LinesStopBeforeTheirEndAndDashesLeaveGaps) {
  Surface s(8, 3);
  drawLine(s, {0, 0}, {7, 0}, Pen{kRed});
  drawLine(s, {-2, 1}, {20, 1}, Pen{kBlue, true});  // dashes count from the start
  drawLine(s, {0, 2}, {3, 2}, Pen{kRed});
  drawLine(s, {3, 2}, {6, 2}, Pen{kBlue});
  EXPECT_EQ(picture(s), (std::vector<std::string>{"rrrrrrr.", "b...bbb.", "rrrbbb.."}));
}

TEST(Drawing, RectanglesAndEllipsesStayInsideTheirBox) {
  Surface s(6, 5);
  drawRectangle(s, {0, 0, 6, 5}, Pen{kRed}, kBlue);
  EXPECT_EQ(picture(s),
            (std::vector<std::string>{"rrrrrr", "rbbbbr", "rbbbbr", "rbbbbr", "rrrrrr"}));

  Surface e(9, 9);
  drawEllipse(e, {1, 1, 8, 8}, Pen{kRed}, kBlue);
  const auto rows = picture(e);
  EXPECT_EQ(rows, (std::vector<std::string>{".........", "...rrr...", "..rbbbr..", ".rbbbbbr.",
                                            ".rbbbbbr.", ".rbbbbbr.", "..rbbbr..", "...rrr...",
                                            "........."}));
  // A filled circle without an outline, half off the right edge as the list's scroll mark.
  Surface c(4, 6);
  drawEllipse(c, {1, 0, 7, 6}, std::nullopt, kGreen);
  EXPECT_EQ(picture(c), (std::vector<std::string>{"..gg", ".ggg", ".ggg", ".ggg", ".ggg", "..gg"}));
}
