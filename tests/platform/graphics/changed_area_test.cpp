/*
 * Tests changedArea, which returns the smallest Rect (left, top, exclusive right and bottom)
 * holding every pixel that differs between two surfaces. It returns an empty Rect when none
 * differ, and the whole second surface when the sizes differ.
 */
#include "platform/graphics/changed_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qv::platform;

namespace {

// '.' black, anything else white.
Surface fromRows(const std::vector<std::string>& rows) {
  // The width comes from the first row, so rows must not be empty and each must be at least that
  // long.
  Surface s(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x)
      if (rows[y][x] != '.') s.setPixel(x, y, kWhite);
  return s;
}

// The one pixel at (2, 1) gives {2, 1, 3, 2}. The "widest row not first" and "later row reaches
// left" cases need left and right taken over all differing rows, not just the first.
TEST(ChangedArea, BoundsEveryDifferingPixel) {
  struct Case {
    const char* name;
    std::vector<std::string> after;
    Rect expected;
  };
  // Against a black 6 x 4 picture.
  const Case cases[] = {
      {"nothing", {"......", "......", "......", "......"}, {}},
      {"one pixel", {"......", "..x...", "......", "......"}, {2, 1, 3, 2}},
      {"corners", {"x.....", "......", "......", ".....x"}, {0, 0, 6, 4}},
      {"last column only", {".....x", "......", ".....x", "......"}, {5, 0, 6, 3}},
      {"widest row not first", {"...x..", "x....x", "......", "..x..."}, {0, 0, 6, 4}},
      {"rows apart", {"......", ".x....", "......", "...x.."}, {1, 1, 4, 4}},
      {"later row reaches left", {"......", "...xx.", ".x....", "......"}, {1, 1, 5, 3}},
  };
  const Surface before(6, 4);
  for (const Case& c : cases)
    EXPECT_EQ(changedArea(before, fromRows(c.after)), c.expected) << c.name;
}

TEST(ChangedArea, OtherSizeIsWhollyChanged) {
  // A default Surface() has another size than 3 x 2, so the result is all of 3 x 2, not an empty
  // Rect.
  EXPECT_EQ(changedArea(Surface(6, 4), Surface(4, 6)), (Rect{0, 0, 4, 6}));
  EXPECT_EQ(changedArea(Surface(), Surface(3, 2)), (Rect{0, 0, 3, 2}));
}

}  // namespace
