/*
 * Stores a picture as width x height 16-bit 5-6-5 values, one row after another, and copies
 * between pictures with every rectangle clipped to the surfaces involved. The bottom-up loaders
 * check the data length before converting, reversing the row order. copyFrom clips twice and picks
 * a row order for overlapping self-copies. stretchFrom and copyKeyed share scaledCopy, and resize
 * builds a new black surface and copies the old one into it.
 */
#include "platform/graphics/surface.h"

#include <cstring>

namespace qv::platform {

namespace {

// Bytes per row of a bottom-up picture with rows padded to 4 bytes; 0 when
// width * bytesPerPixel overflows what a picture can be.
size_t paddedRowBytes(int width, int bytesPerPixel) {
  // Rounds up to a multiple of 4: width 3 at 2 bytes gives 6 + 3 = 9, masked to 8.
  return (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
}

// Checked size of the pixel array; none when the data is too short.
bool holdsPicture(int width, int height, int bytesPerPixel, std::span<const uint8_t> data) {
  if (width <= 0 || height <= 0) return false;
  const size_t row = paddedRowBytes(width, bytesPerPixel);
  // Dividing the length, instead of multiplying the row size by the height, keeps the test free of
  // overflow. The last row must be padded too: width 3 and height 10 at 2 bytes need 80 bytes, so
  // 79 fails.
  return row <= data.size() / static_cast<size_t>(height);
}

}  // namespace

Surface::Surface(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<size_t>(width) * height, 0);
}

std::optional<Surface> Surface::fromBottomUp555(int width, int height,
                                                std::span<const uint8_t> data) {
  if (!holdsPicture(width, height, 2, data)) return std::nullopt;
  Surface s(width, height);
  const size_t stride = paddedRowBytes(width, 2);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = data.data() + stride * static_cast<size_t>(height - 1 - y);
    uint16_t* dst = s.row(y);
    for (int x = 0; x < width; ++x)
      dst[x] = pixel555To565(static_cast<uint16_t>(src[2 * x] | (src[2 * x + 1] << 8)));
  }
  return s;
}

std::optional<Surface> Surface::fromBottomUp24(int width, int height,
                                               std::span<const uint8_t> data) {
  if (!holdsPicture(width, height, 3, data)) return std::nullopt;
  Surface s(width, height);
  const size_t stride = paddedRowBytes(width, 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = data.data() + stride * static_cast<size_t>(height - 1 - y);
    uint16_t* dst = s.row(y);
    // The bytes come blue, green, red and are reordered for pack565.
    for (int x = 0; x < width; ++x) dst[x] = pack565({src[3 * x + 2], src[3 * x + 1], src[3 * x]});
  }
  return s;
}

std::optional<Colour> Surface::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return std::nullopt;
  return unpack565(row(y)[x]);
}

void Surface::setPixel(int x, int y, Colour colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  row(y)[x] = pack565(colour);
}

void Surface::fill(const Rect& rect, Colour colour) {
  const Rect r = rect.intersect(bounds());
  if (r.empty()) return;
  const uint16_t p = pack565(colour);
  for (int y = r.top; y < r.bottom; ++y) std::fill(row(y) + r.left, row(y) + r.right, p);
}

void Surface::copyFrom(const Surface& source, int x, int y, const Rect& from) {
  // Clip the source rectangle to the source, then the target to this surface.
  Rect src = from.intersect(source.bounds());
  if (src.empty()) return;
  // The target moves by as much as from was clipped: a from.left of -5 clipped to 0 puts the first
  // copied pixel at x + 5.
  Rect dst = Rect::fromSize(x + (src.left - from.left), y + (src.top - from.top), src.width(),
                            src.height());
  const Rect clipped = dst.intersect(bounds());
  if (clipped.empty()) return;
  // Clipping the target then trims the source by the same amounts, so both rectangles stay the
  // same size.
  src = src.offset(clipped.left - dst.left, clipped.top - dst.top);
  src.right = src.left + clipped.width();
  src.bottom = src.top + clipped.height();
  const size_t bytes = static_cast<size_t>(clipped.width()) * sizeof(uint16_t);
  // When copying within this surface to lower rows, going bottom-up reads each source row before
  // it is overwritten; memmove covers overlap inside a row.
  if (&source == this && clipped.top > src.top) {
    for (int i = clipped.height() - 1; i >= 0; --i)
      std::memmove(row(clipped.top + i) + clipped.left, row(src.top + i) + src.left, bytes);
  } else {
    for (int i = 0; i < clipped.height(); ++i)
      std::memmove(row(clipped.top + i) + clipped.left, source.row(src.top + i) + src.left, bytes);
  }
}

void Surface::stretchFrom(const Surface& source, const Rect& to, const Rect& from) {
  scaledCopy(source, to, from, std::nullopt);
}

void Surface::copyKeyed(const Surface& source, const Rect& to, const Rect& from, Colour key) {
  scaledCopy(source, to, from, pack565(key));
}

void Surface::scaledCopy(const Surface& source, const Rect& to, const Rect& from,
                         std::optional<uint16_t> key) {
  if (to.empty() || from.empty() || source.empty()) return;
  if (&source == this) {
    // Scaling reads pixels after others have been written, so a source that is this surface is
    // copied first.
    const Surface copy = source;
    scaledCopy(copy, to, from, key);
    return;
  }
  const Rect clipped = to.intersect(bounds());
  const int64_t tw = to.width(), th = to.height(), fw = from.width(), fh = from.height();
  for (int y = clipped.top; y < clipped.bottom; ++y) {
    // Picks the nearest pixel in 64-bit arithmetic: with a target 100 high and a source 50 high,
    // target offset 7 maps to 7 * 50 / 100 = 3. Targets that map outside the source are left
    // unchanged.
    const int sy = from.top + static_cast<int>((y - to.top) * fh / th);
    if (sy < 0 || sy >= source.height()) continue;
    const uint16_t* src = source.row(sy);
    uint16_t* dst = row(y);
    for (int x = clipped.left; x < clipped.right; ++x) {
      const int sx = from.left + static_cast<int>((x - to.left) * fw / tw);
      if (sx < 0 || sx >= source.width()) continue;
      const uint16_t p = src[sx];
      // The key is compared as a packed value, so every colour that packs to the same 5-6-5 value
      // is transparent.
      if (key && p == *key) continue;
      dst[x] = p;
    }
  }
}

void Surface::resize(int width, int height) {
  if (width == width_ && height == height_) return;
  Surface bigger(width, height);
  bigger.copyFrom(*this, 0, 0);
  *this = std::move(bigger);
}

}  // namespace qv::platform
