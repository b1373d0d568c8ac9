/*
 * Turns an RGBA picture, or a cropped part of it, into the skin's 15-bit pixels (5 bits each of
 * red, green and blue), and turns such pixels back into 8-bit RGB. Pixels under the coverage
 * threshold become the magenta key value. The others are blended onto an optional matte colour,
 * optionally ordered-dithered, and moved off the key value when they were not pure magenta.
 */
#include "picture_conversion.h"

#include "skin/skin_format.h"

namespace qv::sk2tool {

namespace {

// The crop must be non-empty and lie wholly inside the image. The mask is checked with the same
// rectangle, since both are read at the same coordinates.
bool fits(const CropRect& r, const RgbaImage& image) {
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= image.width &&
         r.y + r.height <= image.height;
}

// 4 x 4 Bayer thresholds in sixteenths.
constexpr unsigned kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// v (0..255) to 5 bits with the rounding threshold at t/16 (+1/32) instead of one half.
uint16_t ditheredFiveBits(unsigned v, unsigned t) {
  // This works out to floor(v*31/255 + (2t+1)/32). For v=128, t=0 gives floor(15.56 + 0.03) = 15,
  // while t=15 gives floor(15.56 + 0.97) = 16.
  const unsigned q = (v * 31 * 32 + (2 * t + 1) * 255) / (255 * 32);
  return static_cast<uint16_t>(q > 31 ? 31 : q);
}

uint16_t toPixel(const uint8_t* rgba, std::optional<uint32_t> matte,
                 std::optional<unsigned> dither) {
  unsigned r = rgba[0], g = rgba[1], b = rgba[2];
  const unsigned a = rgba[3];
  // Blending only happens with a matte and partial alpha. For example, r=200 at a=128 on a black
  // matte gives (25600 + 127) / 255 = 100.
  if (matte && a < 255) {
    const unsigned mr = (*matte >> 16) & 0xFF, mg = (*matte >> 8) & 0xFF, mb = *matte & 0xFF;
    r = (r * a + mr * (255 - a) + 127) / 255;
    g = (g * a + mg * (255 - a) + 127) / 255;
    b = (b * a + mb * (255 - a) + 127) / 255;
  }
  const bool magenta = r == 255 && g == 0 && b == 255;
  const auto five = [&](unsigned v) {
    return dither ? ditheredFiveBits(v, *dither) : toFiveBits(v);
  };
  uint16_t pixel = static_cast<uint16_t>((five(r) << 10) | (five(g) << 5) | five(b));
  // A colour that only rounds to the key value gets its lowest green bit set, so it is not taken
  // as transparent. Exact 255,0,255 keeps the key.
  if (pixel == skin::kMagenta555 && !magenta) pixel |= 1 << 5;
  return pixel;
}

}  // namespace

bool toSkinPixels(const PictureSource& source, int& width, int& height,
                  std::vector<uint16_t>& pixels) {
  const RgbaImage& image = *source.image;
  const CropRect area = source.crop.value_or(CropRect{0, 0, image.width, image.height});
  if (!fits(area, image) || (source.mask && !fits(area, *source.mask))) return false;
  width = area.width;
  height = area.height;
  pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* rgba = image.at(area.x + x, area.y + y);
      // Coverage comes from the mask's alpha when there is a mask, and otherwise from the
      // picture's own alpha.
      const unsigned coverage = source.mask ? source.mask->at(area.x + x, area.y + y)[3] : rgba[3];
      // With a matte and no mask, only fully transparent pixels (alpha 0) become the key, and the
      // rest are blended. Otherwise anything under half coverage does.
      const unsigned threshold = (source.mask || !source.matte) ? 128 : 1;
      std::optional<unsigned> dither;
      // The dither threshold is indexed by image coordinates, not crop coordinates, so the pattern
      // stays lined up with the source picture whatever the crop.
      if (source.dither) dither = kBayer[(area.y + y) & 3][(area.x + x) & 3];
      pixels[static_cast<size_t>(y) * width + x] =
          coverage < threshold ? skin::kMagenta555 : toPixel(rgba, source.matte, dither);
    }
  }
  return true;
}

// Takes the red field from bits 10 to 14, green from 5 to 9 and blue from 0 to 4, in the same
// layout toPixel builds, and writes three bytes per pixel.
std::vector<uint8_t> toRgb(const std::vector<uint16_t>& pixels) {
  std::vector<uint8_t> rgb;
  rgb.reserve(pixels.size() * 3);
  for (uint16_t p : pixels) {
    rgb.push_back(fromFiveBits((p >> 10) & 31));
    rgb.push_back(fromFiveBits((p >> 5) & 31));
    rgb.push_back(fromFiveBits(p & 31));
  }
  return rgb;
}

}  // namespace qv::sk2tool
