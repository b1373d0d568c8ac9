#pragma once
// Colours as RGB triples, and their 16-bit 5-6-5 form in surfaces.

#include <cstdint>

namespace qv::platform {

struct Colour {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Colour&) const = default;
};

// A stored colour value 0x00BBGGRR.
constexpr Colour colourFromValue(uint32_t value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
          static_cast<uint8_t>((value >> 16) & 0xFF)};
}

// The transparent key of skin pictures and icons; never drawn by keyed copies.
inline constexpr Colour kMagenta{255, 0, 255};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};

constexpr uint16_t pack565(Colour c) {
  return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// Widens by repeating the top bits, so full intensity stays 255 and magenta
// reads back as (255, 0, 255).
constexpr Colour unpack565(uint16_t p) {
  const unsigned r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
  return {static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
          static_cast<uint8_t>((b << 3) | (b >> 2))};
}

// A 5-5-5 pixel (bit 15 ignored) as 5-6-5.
constexpr uint16_t pixel555To565(uint16_t p) {
  const unsigned r = (p >> 10) & 0x1F, g = (p >> 5) & 0x1F, b = p & 0x1F;
  return static_cast<uint16_t>((r << 11) | (((g << 1) | (g >> 4)) << 5) | b);
}

inline constexpr uint16_t kMagenta565 = pack565(kMagenta);

}  // namespace qv::platform
