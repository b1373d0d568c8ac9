#pragma once
// 16-bit (5-6-5) off-screen pictures and the copies between them. Every
// operation clips to both surfaces; nothing outside them is touched.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/graphics/geometry.h"

namespace qv::platform {

class Surface {
 public:
  Surface() = default;
  // A black width x height picture; empty when either is not positive.
  Surface(int width, int height);

  // Pixel data of a bottom-up 16-bit 5-5-5 picture (rows padded to 4 bytes,
  // little-endian, bit 15 ignored). None when the data is shorter than the
  // picture needs or the size is not positive; extra bytes are ignored.
  static std::optional<Surface> fromBottomUp555(int width, int height,
                                                std::span<const uint8_t> data);
  // Pixel data of a bottom-up 24-bit picture (blue, green, red per pixel, rows
  // padded to 4 bytes), checked as above.
  static std::optional<Surface> fromBottomUp24(int width, int height,
                                               std::span<const uint8_t> data);

  int width() const { return width_; }
  int height() const { return height_; }
  Size size() const { return {width_, height_}; }
  Rect bounds() const { return {0, 0, width_, height_}; }
  bool empty() const { return pixels_.empty(); }

  // None outside the surface.
  std::optional<Colour> pixel(int x, int y) const;
  void setPixel(int x, int y, Colour colour);
  uint16_t* row(int y) { return pixels_.data() + static_cast<size_t>(y) * width_; }
  const uint16_t* row(int y) const { return pixels_.data() + static_cast<size_t>(y) * width_; }

  void fill(const Rect& rect, Colour colour);
  void fill(Colour colour) { fill(bounds(), colour); }

  // Copies source's from rectangle with its top left at (x, y). The source may
  // be this surface; overlapping areas are copied as if through a temporary.
  void copyFrom(const Surface& source, int x, int y, const Rect& from);
  void copyFrom(const Surface& source, int x, int y) { copyFrom(source, x, y, source.bounds()); }
  // Scales source's from rectangle into to, nearest pixel, no smoothing.
  void stretchFrom(const Surface& source, const Rect& to, const Rect& from);
  // As stretchFrom (a plain copy when the sizes agree), leaving this surface
  // untouched wherever the source pixel is the key colour.
  void copyKeyed(const Surface& source, const Rect& to, const Rect& from, Colour key = kMagenta);
  void copyKeyed(const Surface& source, int x, int y, Colour key = kMagenta) {
    copyKeyed(source, Rect::fromSize(x, y, source.width(), source.height()), source.bounds(), key);
  }

  // Keeps the overlapping top-left part; new pixels are black.
  void resize(int width, int height);

 private:
  void scaledCopy(const Surface& source, const Rect& to, const Rect& from,
                  std::optional<uint16_t> key);

  int width_ = 0;
  int height_ = 0;
  std::vector<uint16_t> pixels_;
};

}  // namespace qv::platform
