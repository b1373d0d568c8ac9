/*
 * Encodes, decodes, loads and saves resume.dat, the record that ResumeKeeper keeps. The encoder
 * writes the header, the playing place, up to kMaxLongEntries long-entry places and an FNV-1a
 * check of all the bytes before it. The decoder accepts only the exact size that the stored count
 * implies and a matching check before it reads any field. Loading falls back to an empty record on
 * any failure, and saving replaces the file in one step.
 */
#include "app/playlist/resume_file.h"

#include <algorithm>
#include <array>

#include "platform/system/files.h"
#include "util/little_endian.h"

namespace qv::app {

namespace {

constexpr std::array<uint8_t, 4> kMagic = {'Q', 'V', 'R', 'S'};
constexpr uint16_t kVersion = 1;
// 24 header bytes: magic 4, version 2, count 2, index 4, path check 8, position 4.
constexpr size_t kHeaderBytes = 24;
constexpr size_t kPlaceBytes = 12;
constexpr size_t kCheckBytes = 4;
// 24 + 100 × 12 + 4 = 1228 bytes.
constexpr size_t kMaxResumeFileBytes = kHeaderBytes + kMaxLongEntries * kPlaceBytes + kCheckBytes;

constexpr uint64_t kFnvOffset64 = 14695981039346656037ull;
constexpr uint64_t kFnvPrime64 = 1099511628211ull;
constexpr uint32_t kFnvOffset32 = 2166136261u;
constexpr uint32_t kFnvPrime32 = 16777619u;

// FNV-1a over the bytes: catches a cut, a stray write or garbage, which is
// all a file this small needs.
uint32_t bytesCheck(std::span<const uint8_t> bytes) {
  uint32_t hash = kFnvOffset32;
  for (const uint8_t b : bytes) hash = (hash ^ b) * kFnvPrime32;
  return hash;
}

void writePlace(util::ByteWriter& writer, const ResumePlace& place) {
  writer.writeU32(static_cast<uint32_t>(place.pathCheck));
  writer.writeU32(static_cast<uint32_t>(place.pathCheck >> 32));
  writer.writeU32(place.positionMs);
}

bool readPlace(util::ByteReader& reader, ResumePlace& place) {
  uint32_t low = 0, high = 0;
  if (!reader.readU32(low) || !reader.readU32(high) || !reader.readU32(place.positionMs))
    return false;
  place.pathCheck = (uint64_t{high} << 32) | low;
  return true;
}

std::u16string resumePath(const std::u16string& programFolder) {
  return programFolder + std::u16string(kResumeFileName);
}

}  // namespace

uint64_t pathCheck(std::u16string_view path) {
  uint64_t hash = kFnvOffset64;
  for (const char16_t unit : path) {
    // Each unit is fed low byte then high byte, so the result is FNV-1a-64 over the path's
    // UTF-16LE bytes. For example, u"A" feeds 0x41 and then 0x00.
    hash = (hash ^ (unit & 0xFF)) * kFnvPrime64;
    hash = (hash ^ (unit >> 8)) * kFnvPrime64;
  }
  return hash;
}

std::vector<uint8_t> encodeResumeFile(const ResumeRecord& record) {
  // Only the first kMaxLongEntries long entries are written, and the stored count matches what
  // follows.
  const size_t count = std::min(record.longEntries.size(), kMaxLongEntries);
  util::ByteWriter writer;
  writer.writeBytes(kMagic);
  writer.writeU16(kVersion);
  writer.writeU16(static_cast<uint16_t>(count));
  writer.writeI32(record.playingIndex);
  writePlace(writer, record.playing);
  for (size_t i = 0; i < count; ++i) writePlace(writer, record.longEntries[i]);
  // The check covers every byte written so far: the header and all the places.
  writer.writeU32(bytesCheck(writer.bytes()));
  return writer.take();
}

std::optional<ResumeRecord> decodeResumeFile(std::span<const uint8_t> bytes) {
  util::ByteReader reader(bytes);
  std::array<uint8_t, 4> magic{};
  uint16_t version = 0, count = 0;
  if (!reader.readBytes(magic) || magic != kMagic || !reader.readU16(version) ||
      version != kVersion || !reader.readU16(count) || count > kMaxLongEntries)
    return std::nullopt;
  // The size the count promises is the size there is, before anything is read by it.
  const size_t body = kHeaderBytes + count * kPlaceBytes;
  // For count 2, body is 24 + 24 = 48. The file must then be exactly 52 bytes, with the check in
  // bytes 48–51.
  if (bytes.size() != body + kCheckBytes ||
      util::loadU32(bytes.data() + body) != bytesCheck(bytes.first(body)))
    return std::nullopt;
  ResumeRecord record;
  if (!reader.readI32(record.playingIndex) || !readPlace(reader, record.playing))
    return std::nullopt;
  record.longEntries.resize(count);
  for (ResumePlace& place : record.longEntries)
    if (!readPlace(reader, place)) return std::nullopt;
  return record;
}

ResumeRecord loadResumeFile(const std::u16string& programFolder) {
  std::vector<uint8_t> bytes;
  // A missing file, an unreadable one, or one that readWholeFile rejects under the 1228-byte limit
  // gives an empty record.
  if (!platform::readWholeFile(resumePath(programFolder), bytes, kMaxResumeFileBytes)) return {};
  return decodeResumeFile(bytes).value_or(ResumeRecord{});
}

bool saveResumeFile(const std::u16string& programFolder, const ResumeRecord& record) {
  return platform::replaceFileAtomically(resumePath(programFolder), encodeResumeFile(record));
}

}  // namespace qv::app
