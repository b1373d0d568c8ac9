/*
 * Searches an open file for MPEG audio frame headers and judges whether a path holds MPEG audio.
 * findFrameSync and findMatchingFrameSync both run searchFrom. searchFrom reads 512-byte chunks,
 * carries the last three bytes into the next chunk, and seeks back onto the first hit. isMp3File
 * reads up to 4096 bytes once. It accepts an ID3v2 start, a RIFF wrapper checked by isRiffMpeg, or
 * two chained headers found by hasMatchingFramePair.
 */
#include "sources/mp3_frame_search.h"

#include <cstring>

#include "sources/mp3_frame_header.h"

namespace qv::sources {

namespace {

constexpr size_t kSearchChunk = 512;
constexpr size_t kCarryBytes = 3;  // a header may straddle two reads
constexpr size_t kProbeBytes = 4096;

bool headerMatches(const uint8_t* bytes, int32_t version, int32_t layer) {
  return !(version || layer) ||
         (headerVersion(bytes[1]) == version && headerLayer(bytes[1]) == layer);
}

// version and layer 0 accept any plausible header.
int64_t searchFrom(engine::SourceFile& file, int32_t version, int32_t layer) {
  auto hold = file.hold();
  uint8_t buffer[kSearchChunk];
  size_t have = 0;
  if (file.read(buffer, kSearchChunk, have) != engine::SourceFile::ReadResult::Ok)
    return engine::SourceFile::kNoPosition;
  for (;;) {
    // i + 4 <= have scans only offsets whose four header bytes all lie in the buffer; the last
    // three offsets are scanned again after the carry.
    for (size_t i = 0; i + 4 <= have; ++i) {
      if (isPlausibleFrameHeader(buffer + i) && headerMatches(buffer + i, version, layer)) {
        // The file position sits just past the buffer's last byte, so stepping back have - i lands
        // on the header; e.g. have 512 and a hit at 100 seek by -412.
        int64_t back = static_cast<int64_t>(have - i);
        return file.seek(-back, engine::SourceFile::Origin::Current);
      }
    }
    // keep drops below 3 only when the buffer holds fewer bytes; the moved tail is scanned again
    // at offsets 0 to 2, joined to the new bytes.
    size_t keep = have < kCarryBytes ? have : kCarryBytes;
    std::memmove(buffer, buffer + have - keep, keep);
    size_t got = 0;
    // A failed read or a read of zero bytes (end of data) ends the search with no position.
    if (file.read(buffer + keep, kSearchChunk - keep, got) != engine::SourceFile::ReadResult::Ok ||
        got == 0)
      return engine::SourceFile::kNoPosition;
    have = keep + got;
  }
}

bool isRiffMpeg(const uint8_t* bytes, size_t count) {
  if (count < 12) return false;
  if (std::memcmp(bytes + 8, "RMP3", 4) == 0) return true;
  if (std::memcmp(bytes + 8, "WAVE", 4) != 0) return false;
  // The format tag is the little-endian 16-bit field at offset 20, which needs 22 bytes.
  if (count < 16 || std::memcmp(bytes + 12, "fmt ", 4) != 0 || count < 22) return false;
  uint16_t tag = static_cast<uint16_t>(bytes[20] | (bytes[21] << 8));
  return tag == 0x0055 || tag == 0x0050;
}

bool hasMatchingFramePair(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i + 4 < count; ++i) {
    auto first = parseFrameHeader(frameHeaderWord(bytes + i));
    if (!first) continue;
    // The second header is expected exactly one frame length after the first; e.g. a 417-byte
    // frame at offset 10 puts it at 427, which must leave four bytes before count.
    size_t next = i + static_cast<size_t>(first->frameBytes);
    if (next + 4 >= count) continue;
    auto second = parseFrameHeader(frameHeaderWord(bytes + next));
    // The bit rate may differ between the two frames; version, layer and sample rate must agree.
    if (second && second->mpegVersion == first->mpegVersion && second->layer == first->layer &&
        second->sampleRate == first->sampleRate)
      return true;
  }
  return false;
}

}  // namespace

int64_t findFrameSync(engine::SourceFile& file) {
  return searchFrom(file, 0, 0);
}

int64_t findMatchingFrameSync(engine::SourceFile& file, int32_t mpegVersion, int32_t layer) {
  return searchFrom(file, mpegVersion, layer);
}

bool isMp3File(const std::u16string& path) {
  engine::SourceFile file;
  if (!file.open(path)) return false;
  uint8_t bytes[kProbeBytes];
  size_t count = 0;
  if (file.read(bytes, kProbeBytes, count) != engine::SourceFile::ReadResult::Ok || count < 4)
    return false;
  // An ID3v2 signature alone is taken as MP3, without looking at the audio after it.
  if (std::memcmp(bytes, "ID3", 3) == 0) return true;
  // A RIFF file is judged by its header only and never falls back to the frame search.
  if (std::memcmp(bytes, "RIFF", 4) == 0) return isRiffMpeg(bytes, count);
  return hasMatchingFramePair(bytes, count);
}

}  // namespace qv::sources
