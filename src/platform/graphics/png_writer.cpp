/*
 * Widens each 5-6-5 pixel of a surface into an 8-bit RGB buffer with one row pointer per row, then
 * has libpng write those rows to a newly opened file, non-interlaced, with default compression and
 * filtering. A libpng error longjmps back into writeRows, which frees its structures and returns
 * false, and the file is closed by its unique_ptr on every return from savePng.
 */
#include "platform/graphics/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace qv::platform {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libpng reports errors by longjmp; this function holds nothing that needs a destructor.
bool writeRows(std::FILE* file, int width, int height, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // No error callback was given, so libpng's default handler longjmps here, and setjmp returns
  // nonzero when a later call fails; this path and the normal one both free the structures,
  // passing no info pointer when it was never created.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool savePng(const Surface& surface, const std::string& path) {
  if (surface.empty()) return false;
  const int w = surface.width(), h = surface.height();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    uint8_t* out = rgb.data() + static_cast<size_t>(y) * w * 3;
    rows[y] = out;
    const uint16_t* in = surface.row(y);
    for (int x = 0; x < w; ++x) {
      const Colour c = unpack565(in[x]);
      out[3 * x] = c.r;
      out[3 * x + 1] = c.g;
      out[3 * x + 2] = c.b;
    }
  }
  // The file is opened only after the conversion. fflush then reports buffered write errors as
  // false.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  if (!writeRows(file.get(), w, h, rows)) return false;
  return std::fflush(file.get()) == 0;
}

}  // namespace qv::platform
