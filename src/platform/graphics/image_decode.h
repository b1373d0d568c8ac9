#pragma once
// JPEG (libjpeg) and PNG (libpng) pictures from outside the program, decoded
// into surfaces under fixed limits. Nothing here ends the process: a picture
// the libraries reject, or one beyond the limits, is simply none.
//
// Thread: any; each call is independent.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

namespace qv::platform {

struct ImageLimits {
  // Width x height as the file declares them. A picture with more pixels is
  // refused after its header, before any pixel buffer is allocated.
  int64_t maxPixels = 0;
  // Scans of a JPEG in several scans (progressive); a file with more is
  // abandoned when the next one starts.
  int32_t maxScans = 0;
  // libjpeg's own working memory (the whole-picture coefficient buffer of a
  // progressive file lives there); more ends the decode.
  int64_t maxDecoderBytes = 0;
};

// The picture is wanted at least this large in each direction. JPEGs are
// decoded at the smallest libjpeg scale (1/8, 2/8 ... 8/8) whose output is at
// least cover wide and high, PNGs keep every n-th row and column for the
// largest n that does; a picture smaller than cover comes at full size.
// Pass the picture's own size (or larger) for a full-size decode.
struct ImageRequest {
  Size cover;
  ImageLimits limits;
};

// One-component (grey) and four-component (CMYK, YCCK) JPEGs come as colour
// pictures like the rest. Any libjpeg warning (corrupt data, a truncated file)
// ends the decode: the result is none.
std::optional<Surface> decodeJpegFile(std::u16string_view path, const ImageRequest& request);
std::optional<Surface> decodeJpegBytes(std::span<const uint8_t> bytes, const ImageRequest& request);
// Palette, grey, 16-bit and interlaced PNGs too; transparent parts show black.
std::optional<Surface> decodePngBytes(std::span<const uint8_t> bytes, const ImageRequest& request);

}  // namespace qv::platform
