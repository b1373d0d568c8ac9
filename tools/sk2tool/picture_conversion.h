#pragma once
// Pictures between PNG pixels and the skin's 16-bit 5-5-5 pixels.

#include <cstdint>
#include <optional>
#include <vector>

#include "png_file.h"

namespace qv::sk2tool {

struct CropRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// How a PNG becomes a skin picture.
struct PictureSource {
  const RgbaImage* image = nullptr;
  // Where the picture lies on image (and on mask); the whole image without it.
  std::optional<CropRect> crop;
  // Pixels whose mask alpha is below half are transparent (magenta). Without a
  // mask, those whose own alpha is below half, or 0 when a matte is given.
  const RgbaImage* mask = nullptr;
  // Colour (0xRRGGBB) under partly transparent pixels; without it their
  // colour is taken as it is.
  std::optional<uint32_t> matte;
  // Ordered dithering by the pixel's place on image, so that gradients do not
  // band at 5 bits and pictures cut from the same image agree where they overlap.
  bool dither = false;
};

// Top-down 5-5-5 pixels. Exact magenta stays magenta; any other colour that
// would round to magenta gets green 1, so only what was transparent is.
// False when the crop does not lie on the image or the mask.
bool toSkinPixels(const PictureSource& source, int& width, int& height,
                  std::vector<uint16_t>& pixels);

// 8-bit RGB of 5-5-5 pixels, each channel widened so that toSkinPixels
// turns it back into the same values.
std::vector<uint8_t> toRgb(const std::vector<uint16_t>& pixels);

// One 8-bit channel to 5 bits, rounded.
constexpr uint16_t toFiveBits(unsigned value) {
  return static_cast<uint16_t>((value * 31 + 127) / 255);
}
constexpr uint8_t fromFiveBits(unsigned value) {
  return static_cast<uint8_t>((value << 3) | (value >> 2));
}

}  // namespace qv::sk2tool
