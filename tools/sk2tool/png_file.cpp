/*
 * Reads and writes PNG files through libpng's simplified png_image interface. Reading always
 * yields 8-bit RGBA, whatever the stored format; writing takes tightly packed 8-bit RGB. Both
 * return false with the path and libpng's message in error.
 */
#include "png_file.h"

#include <png.h>

#include <cstring>

namespace qv::sk2tool {

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  // The format is set after begin_read so that finish_read converts to RGBA, and PNG_IMAGE_SIZE
  // then gives width × height × 4 bytes.
  png.format = PNG_FORMAT_RGBA;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means rows packed at width × 4 bytes; no background colour is needed because
  // RGBA keeps alpha.
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(width);
  png.height = static_cast<png_uint_32>(height);
  png.format = PNG_FORMAT_RGB;
  // A stride of 0 reads rows of width × 3 bytes, so rgb must hold at least width × height × 3
  // bytes.
  if (!png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    return false;
  }
  return true;
}

}  // namespace qv::sk2tool
