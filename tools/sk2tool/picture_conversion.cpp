#include "picture_conversion.h"

#include "skin/skin_format.h"

namespace qv::sk2tool {

namespace {

bool fits(const CropRect& r, const RgbaImage& image) {
  return r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.x + r.width <= image.width &&
         r.y + r.height <= image.height;
}

uint16_t toPixel(const uint8_t* rgba, std::optional<uint32_t> matte) {
  unsigned r = rgba[0], g = rgba[1], b = rgba[2];
  const unsigned a = rgba[3];
  if (matte && a < 255) {
    const unsigned mr = (*matte >> 16) & 0xFF, mg = (*matte >> 8) & 0xFF, mb = *matte & 0xFF;
    r = (r * a + mr * (255 - a) + 127) / 255;
    g = (g * a + mg * (255 - a) + 127) / 255;
    b = (b * a + mb * (255 - a) + 127) / 255;
  }
  const bool magenta = r == 255 && g == 0 && b == 255;
  uint16_t pixel =
      static_cast<uint16_t>((toFiveBits(r) << 10) | (toFiveBits(g) << 5) | toFiveBits(b));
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
      const unsigned coverage = source.mask ? source.mask->at(area.x + x, area.y + y)[3] : rgba[3];
      const unsigned threshold = (source.mask || !source.matte) ? 128 : 1;
      pixels[static_cast<size_t>(y) * width + x] =
          coverage < threshold ? skin::kMagenta555 : toPixel(rgba, source.matte);
    }
  }
  return true;
}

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
