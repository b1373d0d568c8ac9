/*
 * Packs and unpacks little-endian fields byte by byte, so results do not depend on the machine's
 * byte order. ByteReader's fixed-width reads and skip all go through take, which checks the
 * remaining bytes, sets failed_ on a short read and only then advances position_. readString
 * checks its own count the same way. ByteWriter appends each field to its vector through the same
 * store functions.
 */
#include "util/little_endian.h"

#include <algorithm>
#include <cstring>

namespace qv::util {

uint16_t loadU16(const uint8_t* bytes) {
  // bytes[1] is promoted to int before the shift, so the result fits before the cast.
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

uint32_t loadU32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

int32_t loadI32(const uint8_t* bytes) {
  // Values of 0x80000000 and above become negative; e.g. FF FF FF FF reads as -1.
  return static_cast<int32_t>(loadU32(bytes));
}

void storeU16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

void storeU32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

void storeI32(uint8_t* bytes, int32_t value) {
  storeU32(bytes, static_cast<uint32_t>(value));
}

bool ByteReader::take(size_t count, const uint8_t*& at) {
  if (count > remaining()) {
    failed_ = true;
    return false;
  }
  // at points into the caller's bytes and stays valid only while they do.
  at = bytes_.data() + position_;
  position_ += count;
  return true;
}

bool ByteReader::readU16(uint16_t& value) {
  const uint8_t* at = nullptr;
  if (!take(2, at)) return false;
  value = loadU16(at);
  return true;
}

bool ByteReader::readU32(uint32_t& value) {
  const uint8_t* at = nullptr;
  if (!take(4, at)) return false;
  value = loadU32(at);
  return true;
}

bool ByteReader::readI32(int32_t& value) {
  const uint8_t* at = nullptr;
  if (!take(4, at)) return false;
  value = loadI32(at);
  return true;
}

bool ByteReader::readBytes(std::span<uint8_t> out) {
  const uint8_t* at = nullptr;
  if (!take(out.size(), at)) return false;
  // memcpy is skipped for an empty span, whose data may be null.
  if (!out.empty()) std::memcpy(out.data(), at, out.size());
  return true;
}

size_t ByteReader::readAvailable(std::span<uint8_t> out) {
  // count never exceeds remaining(), so this readBytes cannot fail and failed_ stays as it was.
  const size_t count = std::min(out.size(), remaining());
  readBytes(out.first(count));
  return count;
}

bool ByteReader::readString(std::u16string& text) {
  if (remaining() < 2) {
    failed_ = true;
    return false;
  }
  const size_t units = loadU16(bytes_.data() + position_);
  // remaining() is at least 2 here, so remaining() - 2 cannot wrap; e.g. 3 units with 5 bytes left
  // need 6 bytes and fail.
  if (units * 2 > remaining() - 2) {  // checked before anything is allocated
    failed_ = true;
    return false;
  }
  // The count is consumed only now, so a failed string leaves position_ at its count field.
  position_ += 2;
  std::u16string result(units, u'\0');
  for (size_t i = 0; i < units; ++i) result[i] = loadU16(bytes_.data() + position_ + 2 * i);
  position_ += 2 * units;
  text = std::move(result);
  return true;
}

bool ByteReader::skip(size_t count) {
  const uint8_t* at = nullptr;
  return take(count, at);
}

void ByteWriter::writeU16(uint16_t value) {
  uint8_t field[2];
  storeU16(field, value);
  bytes_.insert(bytes_.end(), field, field + 2);
}

void ByteWriter::writeU32(uint32_t value) {
  uint8_t field[4];
  storeU32(field, value);
  bytes_.insert(bytes_.end(), field, field + 4);
}

void ByteWriter::writeI32(int32_t value) {
  writeU32(static_cast<uint32_t>(value));
}

void ByteWriter::writeBytes(std::span<const uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void ByteWriter::writeString(std::u16string_view text) {
  // Texts longer than 65535 units are cut at that many so that the count and the units written
  // agree.
  const size_t units = std::min<size_t>(text.size(), 0xFFFF);
  writeU16(static_cast<uint16_t>(units));
  for (size_t i = 0; i < units; ++i) writeU16(text[i]);
}

}  // namespace qv::util
