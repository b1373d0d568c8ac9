#pragma once
// Skins with art boxes, files in a temporary folder and colour comparisons
// for the album art tests.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/png_writer.h"
#include "platform/graphics/surface.h"
#include "skin/skin_builders.h"
#include "skin/skin_model.h"
#include "support/temp_folder.h"

namespace qv::test {

// A face of width x height over a background that differs at every pixel
// (5-5-5: red from x, green from y), with an art box at each rectangle.
inline skin::Skin artSkin(int width, int height, const std::vector<platform::Rect>& boxes) {
  skin::SkinFile file = smallSkinFile();
  file.background = makePicture(
      static_cast<uint16_t>(width), static_cast<uint16_t>(height),
      [](int x, int y) { return static_cast<uint16_t>(((x & 31) << 10) | ((y & 31) << 5) | 3); });
  file.elements.clear();
  for (const platform::Rect& r : boxes)
    file.elements.push_back({4, {}, {r.left, r.top, r.width(), r.height(), 0}});
  return skin::Skin(file);
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A PNG file of one colour, written by the platform's screenshot code.
inline std::vector<uint8_t> solidPng(int width, int height, platform::Colour colour) {
  TempFolder folder;
  platform::Surface s(width, height);
  s.fill(colour);
  EXPECT_TRUE(platform::savePng(s, folder.path() + "p.png"));
  std::ifstream in(folder.path() + "p.png", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The PNG with its header's size and interlace method replaced, and the
// header's checksum made to fit (the pixel data stays that of the small file).
inline std::vector<uint8_t> withPngHeader(std::vector<uint8_t> png, uint32_t width, uint32_t height,
                                          bool interlaced) {
  // Signature (8), chunk length (4), "IHDR" at 12, width at 16, height at 20,
  // interlace method at 28, checksum over type and data at 29.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
  }
  png[28] = interlaced ? 1 : 0;
  const uLong crc = crc32(crc32(0, nullptr, 0), png.data() + 12, 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// An interlaced (Adam7) RGB PNG of one colour, compressed as it is made, so
// that a large one costs the test little memory.
inline std::vector<uint8_t> interlacedSolidPng(uint32_t width, uint32_t height,
                                               platform::Colour colour) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&out](const char* type, const std::vector<uint8_t>& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (24 - 8 * i)));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(crc32(0, nullptr, 0), out.data() + typeAt, 4 + length);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
  };
  std::vector<uint8_t> header;
  for (uint32_t v : {width, height})
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<uint8_t>(v >> (24 - 8 * i)));
  header.insert(header.end(), {8, 2, 0, 0, 1});  // 8-bit RGB, Adam7
  chunk("IHDR", header);

  z_stream z{};
  deflateInit(&z, 1);
  std::vector<uint8_t> compressed;
  std::vector<uint8_t> buffer(1 << 16);
  const auto feed = [&](std::vector<uint8_t>& in, int flush) {
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(in.size());
    int result = Z_OK;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      result = deflate(&z, flush);
      compressed.insert(compressed.end(), buffer.data(), z.next_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && result == Z_OK));
  };
  constexpr uint32_t kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::vector<uint8_t> row;
  for (const auto& p : kPass) {
    const uint32_t across = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
    const uint32_t down = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
    if (across == 0) continue;
    row.assign(1, 0);  // filter: none
    for (uint32_t x = 0; x < across; ++x) row.insert(row.end(), {colour.r, colour.g, colour.b});
    for (uint32_t y = 0; y < down; ++y) feed(row, Z_NO_FLUSH);
  }
  std::vector<uint8_t> none;
  feed(none, Z_FINISH);
  deflateEnd(&z);
  chunk("IDAT", compressed);
  chunk("IEND", {});
  return out;
}

inline int colourDistance(platform::Colour a, platform::Colour b) {
  return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Every pixel of rect on the surface within tolerance of colour.
inline ::testing::AssertionResult areaIs(const platform::Surface& s, const platform::Rect& rect,
                                         platform::Colour colour, int tolerance = 12) {
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x) {
      const platform::Colour c = s.pixel(x, y).value_or(platform::Colour{1, 2, 3});
      if (colourDistance(c, colour) > tolerance)
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is " << int(c.r) << "," << int(c.g) << ","
               << int(c.b) << ", not " << int(colour.r) << "," << int(colour.g) << ","
               << int(colour.b);
    }
  return ::testing::AssertionSuccess();
}

// Whether rect of the face buffer shows the skin's background again.
inline ::testing::AssertionResult showsBackground(const skin::Skin& skin,
                                                  const platform::Rect& rect) {
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (skin.faceBuffer().pixel(x, y) != skin.background().surface.pixel(x, y))
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is not the background";
  return ::testing::AssertionSuccess();
}

}  // namespace qv::test
