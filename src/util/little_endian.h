#pragma once
// Little-endian fields of the program's stored files, read and written one by
// one (never by copying a struct). Strings are stored as a 16-bit count of
// UTF-16 code units followed by the units, without a terminator.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv::util {

// Raw field access; the caller guarantees the bytes are there.
uint16_t loadU16(const uint8_t* bytes);
uint32_t loadU32(const uint8_t* bytes);
int32_t loadI32(const uint8_t* bytes);
void storeU16(uint8_t* bytes, uint16_t value);
void storeU32(uint8_t* bytes, uint32_t value);
void storeI32(uint8_t* bytes, int32_t value);

// A cursor over bytes read from a file. Every read checks the bytes that
// remain first: a read that does not fit consumes nothing, leaves its output
// untouched, returns false and marks the reader failed (later reads may still
// succeed if they fit; failed() stays set). Nothing is allocated from a count
// before the bytes it promises have been found.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  bool readU16(uint16_t& value);
  bool readU32(uint32_t& value);
  bool readI32(int32_t& value);
  // Exactly out.size() bytes, or nothing.
  bool readBytes(std::span<uint8_t> out);
  // As many bytes as remain, up to out.size(); returns how many were copied.
  // Short files that leave the rest of a record at its defaults read this way.
  size_t readAvailable(std::span<uint8_t> out);
  // A counted string; fails (consuming nothing) when its units are not all there.
  bool readString(std::u16string& text);
  bool skip(size_t count);

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  bool failed() const { return failed_; }

 private:
  bool take(size_t count, const uint8_t*& at);

  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
  bool failed_ = false;
};

// Appends fields to a growing byte buffer.
class ByteWriter {
 public:
  void writeU16(uint16_t value);
  void writeU32(uint32_t value);
  void writeI32(int32_t value);
  void writeBytes(std::span<const uint8_t> bytes);
  // A counted string. The count field holds at most 65535 units; a longer text
  // is cut to that many so the file stays readable (no path comes near it).
  void writeString(std::u16string_view text);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace qv::util
