#pragma once
// A cursor over big-endian fields of tag data (ID3v2, FLAC blocks). Every
// read checks the bytes that remain first and consumes nothing when they are
// not there.

#include <cstddef>
#include <cstdint>
#include <span>

namespace qv::art {

class BigEndianReader {
 public:
  explicit BigEndianReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool readU32(uint32_t& value) {
    std::span<const uint8_t> b;
    if (!take(4, b)) return false;
    value = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    return true;
  }
  // The next count bytes, in place.
  bool take(uint64_t count, std::span<const uint8_t>& out) {
    if (count > remaining()) return false;
    out = bytes_.subspan(position_, static_cast<size_t>(count));
    position_ += static_cast<size_t>(count);
    return true;
  }
  bool skip(uint64_t count) {
    std::span<const uint8_t> ignored;
    return take(count, ignored);
  }
  size_t remaining() const { return bytes_.size() - position_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

}  // namespace qv::art
