#pragma once
// PNG files for the skin compiler: read as 8-bit RGBA, written as 8-bit RGB.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::sk2tool {

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows top first, 4 bytes per pixel

  const uint8_t* at(int x, int y) const {
    return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  }
};

// Any PNG (palette, grey, 16-bit, with or without alpha) converted to RGBA.
// False with a message in error when the file cannot be read.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);

// rgb holds width x height pixels of 3 bytes, rows top first.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
              std::string& error);

}  // namespace qv::sk2tool
