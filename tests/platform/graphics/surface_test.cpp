#include "platform/graphics/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/drawing.h"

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
  Surface s(8, 2);
  drawLine(s, {0, 0}, {7, 0}, Pen{kRed});
  drawLine(s, {0, 1}, {3, 1}, Pen{kRed});
  drawLine(s, {3, 1}, {6, 1}, Pen{kBlue});
  EXPECT_EQ(picture(s), (std::vector<std::string>{"rrrrrrr.", "rrrbbb.."}));

  // Straight and diagonal dashed lines: the step-th pixel from the start is
  // drawn when step % (on + off) < on, counted from the start even off the
  // surface, and nothing else is drawn.
  struct Case {
    Point from, to;
  };
  const Case cases[] = {{{-2, 1}, {20, 1}}, {{0, 0}, {0, 12}},  {{11, 12}, {11, -3}},
                        {{0, 0}, {12, 12}}, {{12, 1}, {1, 12}}, {{3, 5}, {4, 5}},
                        {{5, 5}, {5, 5}},   {{-5, 9}, {9, -5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.from.x << "," << c.from.y << ") to (" << c.to.x
                                    << "," << c.to.y << ")");
    Surface d(12, 12);
    drawLine(d, c.from, c.to, Pen{kBlue, true});
    const int length = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    const int sx = c.to.x > c.from.x ? 1 : c.to.x < c.from.x ? -1 : 0;
    const int sy = c.to.y > c.from.y ? 1 : c.to.y < c.from.y ? -1 : 0;
    Surface expected(12, 12);
    for (int step = 0; step < length; ++step)
      if (step % (kDashOn + kDashOff) < kDashOn)
        expected.setPixel(c.from.x + step * sx, c.from.y + step * sy, kBlue);
    EXPECT_EQ(picture(d), picture(expected));
  }
}

TEST(Drawing, RectanglesAndEllipsesStayInsideTheirBox) {
  Surface s(6, 5);
  drawRectangle(s, {0, 0, 6, 5}, Pen{kRed}, kBlue);
  EXPECT_EQ(picture(s),
            (std::vector<std::string>{"rrrrrr", "rbbbbr", "rbbbbr", "rbbbbr", "rrrrrr"}));
}

// The ellipse inscribed in its box: inside it, touching its four sides,
// mirror-symmetric both ways, one run per row widening towards the middle,
// about pi/4 of the box in area; the fill inside, the outline on the pixels
// with a neighbour outside.
TEST(Drawing, EllipsesAreInsideTheirBoxSymmetricAndFilled) {
  struct Case {
    Rect box;
    bool outlined;
  };
  const Case cases[] = {{{1, 1, 8, 8}, true},    {{0, 0, 16, 16}, true}, {{2, 1, 15, 8}, true},
                        {{1, 2, 7, 15}, true},   {{4, 4, 5, 5}, true},   {{3, 3, 5, 4}, false},
                        {{1, 1, 13, 11}, false}, {{5, 0, 8, 9}, true}};
  for (const Case& c : cases) {
    const Rect& b = c.box;
    SCOPED_TRACE(testing::Message() << "box " << b.left << "," << b.top << " " << b.width() << " x "
                                    << b.height() << (c.outlined ? " outlined" : ""));
    Surface e(18, 18);
    drawEllipse(e, b, c.outlined ? std::optional<Pen>(Pen{kRed}) : std::nullopt, kBlue);
    const auto painted = [&](int x, int y) {
      const auto p = e.pixel(x, y);
      return p && *p != kBlack;
    };
    int area = 0;
    int previousRun = 0;
    for (int y = 0; y < e.height(); ++y) {
      int first = -1, last = -1, count = 0;
      for (int x = 0; x < e.width(); ++x) {
        if (!painted(x, y)) continue;
        ASSERT_TRUE(b.contains({x, y})) << "outside at " << x << "," << y;
        if (first < 0) first = x;
        last = x;
        ++count;
        // Mirrored left-right and top-bottom, colours included.
        EXPECT_EQ(e.pixel(b.left + b.right - 1 - x, y), e.pixel(x, y)) << x << "," << y;
        EXPECT_EQ(e.pixel(x, b.top + b.bottom - 1 - y), e.pixel(x, y)) << x << "," << y;
        const bool allNeighbours =
            painted(x - 1, y) && painted(x + 1, y) && painted(x, y - 1) && painted(x, y + 1);
        const Colour expected = c.outlined && !allNeighbours ? kRed : kBlue;
        EXPECT_EQ(*e.pixel(x, y), expected) << x << "," << y;
      }
      area += count;
      if (y < b.top || y >= b.bottom) continue;
      EXPECT_GT(count, 0) << "row " << y;
      EXPECT_EQ(count, last - first + 1) << "a gap in row " << y;
      // The runs widen down to the middle row(s).
      if (y < b.top + (b.height() + 1) / 2) {
        EXPECT_GE(count, previousRun) << "row " << y;
      }
      previousRun = count;
    }
    for (int x = b.left; x < b.right; ++x) {
      bool any = false;
      for (int y = b.top; y < b.bottom; ++y) any = any || painted(x, y);
      EXPECT_TRUE(any) << "column " << x;
    }
    const double ideal = 3.14159265 * b.width() * b.height() / 4;
    EXPECT_NEAR(area, ideal, (b.width() + b.height()) / 2.0 + 1);
  }
}

// Drawn partly off the surface (the list's scroll mark is half a circle at
// the right edge), an ellipse shows the same pixels it shows in full.
TEST(Drawing, AnEllipseOffTheEdgeIsClippedNotChanged) {
  const Rect box{1, 0, 7, 6};
  Surface whole(10, 10), clipped(4, 6);
  drawEllipse(whole, box.offset(2, 2), Pen{kRed}, kGreen);
  drawEllipse(clipped, box, Pen{kRed}, kGreen);
  Surface visible(4, 6);
  visible.copyFrom(whole, 0, 0, Rect{2, 2, 6, 8});
  EXPECT_EQ(picture(clipped), picture(visible));
  // Only the fill, too.
  whole.fill(kBlack);
  clipped.fill(kBlack);
  drawEllipse(whole, box.offset(2, 2), std::nullopt, kGreen);
  drawEllipse(clipped, box, std::nullopt, kGreen);
  visible.copyFrom(whole, 0, 0, Rect{2, 2, 6, 8});
  EXPECT_EQ(picture(clipped), picture(visible));
  EXPECT_EQ(picture(clipped)[0], "..gg");  // the right half of the circle shows
}
