#pragma once
// Small skins made in code: every element kind, odd picture widths that need
// row padding, and the tables, on a 40 x 30 face.

#include <cstdint>
#include <functional>
#include <vector>

#include "skin/skin_format.h"

namespace qv::test {

// A width x height picture whose pixels come from colour(x, y) (5-5-5).
inline skin::SkinFileBitmap makePicture(uint16_t width, uint16_t height,
                                        const std::function<uint16_t(int, int)>& colour) {
  std::vector<uint16_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(colour(x, y));
  return skin::encodePicture(width, height, pixels);
}

inline skin::SkinFileBitmap solidPicture(uint16_t width, uint16_t height, uint16_t colour) {
  return makePicture(width, height, [colour](int, int) { return colour; });
}

inline skin::SkinFileBitmap absentPicture() {
  return {};
}

inline constexpr uint16_t kRed555 = 0x7C00;
inline constexpr uint16_t kGreen555 = 0x03E0;
inline constexpr uint16_t kBlue555 = 0x001F;
inline constexpr uint16_t kGrey555 = 0x4210;

// A 40 x 30 face with one element of each kind, in the order Button, TextBox,
// Wheel, Slider, ArtBox; 10 colours, 8 metrics and 3 icons of size 4.
inline skin::SkinFile smallSkinFile() {
  skin::SkinFile file;
  file.background = makePicture(40, 30, [](int x, int y) {
    return static_cast<uint16_t>(((x & 31) << 10) | ((y & 31) << 5) | 3);
  });
  // A 7 x 5 button (odd width: rows padded) with magenta corners.
  const auto buttonLook = [](uint16_t colour) {
    return makePicture(7, 5, [colour](int x, int y) {
      const bool corner = (x == 0 || x == 6) && (y == 0 || y == 4);
      return corner ? skin::kMagenta555 : colour;
    });
  };
  file.elements.push_back(
      {0,
       {buttonLook(kRed555), buttonLook(kGreen555), buttonLook(kBlue555), buttonLook(kGrey555)},
       {2, 3, 7, 5, 6}});
  file.elements.push_back({1, {}, {10, 2, 20, 8, 0, 7, 0x00FFFFFF, 1, 1, 1}});
  std::vector<skin::SkinFileBitmap> wheel;
  wheel.push_back(solidPicture(20, 20, kGrey555));
  wheel.push_back(solidPicture(20, 20, kBlue555));
  for (int i = 0; i < 12; ++i) wheel.push_back(solidPicture(3, 4, kRed555));
  wheel.push_back(solidPicture(2, 2, kGreen555));
  file.elements.push_back({2, wheel, {20, 19, 10, 4, 5, 6, 1, 2, 7, 8, 3, 2}});
  file.elements.push_back(
      {3, {solidPicture(30, 3, kGreen555), solidPicture(3, 3, kRed555)}, {5, 26, 30, 3, 1, 0}});
  file.elements.push_back({4, {}, {30, 2, 8, 8, 0}});
  file.listColours = {0x000000, 0x111111, 0x222222, 0x333333, 0x444444,
                      0x555555, 0x666666, 0x777777, 0x888888, 0x999999};
  file.listMetrics = {20, 12, 1, 22, 11, 0, 0, 0x00ABCDEF};
  file.iconSize = 4;
  file.icons = {solidPicture(4, 4, kRed555), absentPicture(), solidPicture(5, 4, kBlue555)};
  return file;
}

inline std::vector<uint8_t> smallSkinBytes() {
  return skin::writeSkinFile(smallSkinFile());
}

}  // namespace qv::test
