#include "engine/wav_format.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "util/little_endian.h"

namespace qv::engine {

namespace {

constexpr uint32_t fourCc(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 |
         uint32_t(uint8_t(text[2])) << 16 | uint32_t(uint8_t(text[3])) << 24;
}

constexpr uint32_t kRiff = fourCc("RIFF");
// RIFF for files past 4 GB: the 32-bit sizes that overflow are 0xFFFFFFFF and
// their 64-bit values stand in a "ds64" chunk, first after "WAVE".
constexpr uint32_t kRf64 = fourCc("RF64");
constexpr uint32_t kDs64 = fourCc("ds64");
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;
constexpr uint32_t kDs64FieldBytes =
    28;  // RIFF size, data size, sample count (64 bits), table length
constexpr uint32_t kWave = fourCc("WAVE");
constexpr uint32_t kFmt = fourCc("fmt ");
constexpr uint32_t kFact = fourCc("fact");
constexpr uint32_t kData = fourCc("data");

constexpr int64_t kFirstChunkAt = 12;  // after "RIFF", its size and "WAVE"

constexpr uint32_t kFormatFieldBytes = 16;  // tag .. bits per sample
constexpr uint32_t kExtraSizeBytes = 2;
constexpr uint32_t kLongestFormatChunk = kFormatFieldBytes + kExtraSizeBytes + 0xFFFF;

// Sequential reads over WavBytes through a small window, so the byte-by-byte
// search for "data" does not cost a file read per byte.
class Cursor {
 public:
  explicit Cursor(WavBytes& bytes) : bytes_(bytes), size_(bytes.size()) {}

  // Exactly n bytes, or false (the end of the file or a read error).
  bool read(uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (!readByte(out[i])) return false;
    }
    return true;
  }
  bool readU32(uint32_t& value) {
    uint8_t b[4];
    if (!read(b, 4)) return false;
    value = util::loadU32(b);
    return true;
  }
  bool readU64(uint64_t& value) {
    uint32_t low = 0, high = 0;
    if (!readU32(low) || !readU32(high)) return false;
    value = uint64_t{high} << 32 | low;
    return true;
  }
  void skip(int64_t n) { position_ += n; }
  void seek(int64_t position) { position_ = position; }
  int64_t position() const { return position_; }
  int64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }
  bool failed() const { return failed_; }

 private:
  bool readByte(uint8_t& out) {
    if (position_ < windowStart_ || position_ >= windowStart_ + int64_t(windowBytes_)) {
      if (!fill()) return false;
    }
    out = window_[static_cast<size_t>(position_ - windowStart_)];
    ++position_;
    return true;
  }
  bool fill() {
    windowStart_ = position_;
    windowBytes_ = 0;
    if (position_ >= size_) return false;
    size_t got = 0;
    if (!bytes_.readAt(position_, window_.data(), window_.size(), got)) {
      failed_ = true;
      return false;
    }
    windowBytes_ = got;
    return got > 0;
  }

  WavBytes& bytes_;
  int64_t size_;
  int64_t position_ = 0;
  std::array<uint8_t, 4096> window_{};
  int64_t windowStart_ = 0;
  size_t windowBytes_ = 0;
  bool failed_ = false;
};

// The format chunk's body of size bytes, at the cursor.
WavParseResult readFormat(Cursor& in, uint32_t size, WavLayout& layout) {
  if (size < kFormatFieldBytes) return WavParseResult::FormatTooShort;
  if (size > in.remaining()) return WavParseResult::FormatTruncated;
  // Nothing past the longest extra part that the 16-bit extra size can describe is read.
  uint32_t kept = std::min(size, kLongestFormatChunk);
  std::vector<uint8_t> chunk(kept);
  if (!in.read(chunk.data(), kept)) return WavParseResult::FormatTruncated;
  in.skip(size - kept);

  util::ByteReader reader(chunk);
  platform::PcmFormat& f = layout.format.fields;
  reader.readU16(f.formatTag);
  reader.readU16(f.channels);
  reader.readU32(f.sampleRate);
  reader.readU32(f.avgBytesPerSec);
  reader.readU16(f.blockAlign);
  reader.readU16(f.bitsPerSample);
  uint16_t extraSize = 0;
  if (size >= kFormatFieldBytes + kExtraSizeBytes) reader.readU16(extraSize);
  if (extraSize > reader.remaining()) return WavParseResult::BadExtraSize;
  layout.format.extra.assign(chunk.begin() + reader.position(),
                             chunk.begin() + reader.position() + extraSize);

  if (f.blockAlign == 0 || f.blockAlign > kMaxWavBlockAlign) return WavParseResult::BadBlockAlign;
  if (f.formatTag == platform::kWaveFormatPcm && uint32_t{f.bitsPerSample} * f.channels / 8 == 0)
    return WavParseResult::BadPcmSampleSize;
  return WavParseResult::Ok;
}

struct ChunkHeader {
  uint32_t id = 0;
  uint32_t size = 0;
};

// The chunk header at the cursor; false at the end of the file.
bool readChunkHeader(Cursor& in, ChunkHeader& chunk) {
  return in.readU32(chunk.id) && in.readU32(chunk.size);
}

// Bytes from a chunk's body to the next chunk: RIFF pads an odd size with one
// byte, which some writers leave out.
int64_t chunkSpan(uint32_t size, bool padded) {
  return int64_t{size} + (padded ? size & 1 : 0);
}

// Where the format chunk's body ended.
struct FormatEnd {
  int64_t position = 0;
  bool odd = false;
};

// Steps over chunks by their sizes until "fmt " and reads it: first honouring
// pad bytes, then, when that finds none, without them.
WavParseResult findFormat(Cursor& in, WavLayout& layout, FormatEnd& end) {
  for (bool padded : {true, false}) {
    in.seek(kFirstChunkAt);
    ChunkHeader chunk;
    while (readChunkHeader(in, chunk)) {
      if (chunk.id == kFmt) {
        WavParseResult result = readFormat(in, chunk.size, layout);
        end = {in.position(), (chunk.size & 1) != 0};
        return result;
      }
      in.skip(chunkSpan(chunk.size, padded));
    }
    if (in.failed()) break;
  }
  return WavParseResult::NoFormatChunk;
}

// Data of size bytes at the cursor, cut to what the file holds; an RF64 data
// chunk's size of 0xFFFFFFFF stands for the 64-bit size of its "ds64".
void takeData(Cursor& in, uint32_t size, WavLayout& layout) {
  const uint64_t bytes = layout.rf64 && size == kSizeInDs64 ? layout.rf64DataSize : size;
  layout.dataStart = in.position();
  layout.dataLength = std::min<uint64_t>(bytes, static_cast<uint64_t>(in.remaining()));
}

// The "ds64" chunk that must open an RF64 file; only its data size is used.
WavParseResult readDs64(Cursor& in, WavLayout& layout) {
  ChunkHeader chunk;
  uint64_t riffSize = 0;
  if (!readChunkHeader(in, chunk) || chunk.id != kDs64 || chunk.size < kDs64FieldBytes ||
      chunk.size > in.remaining() || !in.readU64(riffSize) || !in.readU64(layout.rf64DataSize))
    return WavParseResult::BadDs64;
  layout.rf64 = true;
  return WavParseResult::Ok;
}

// The first chunk after the format may be "fact", with its 4-byte sample count.
WavParseResult readFact(Cursor& in, uint32_t size, WavLayout& layout) {
  if (size != 4 || !in.readU32(layout.factSamples)) return WavParseResult::BadFact;
  layout.hasFact = true;
  return WavParseResult::Ok;
}

// Walks the chunks from `from` by their sizes to the first "data" chunk that
// holds bytes. NoDataChunk when the walk reaches the end of the file, or a
// chunk whose size runs past it, without finding one.
WavParseResult walkToData(Cursor& in, int64_t from, bool padded, WavLayout& layout) {
  in.seek(from);
  layout.hasFact = false;
  layout.factSamples = 0;
  ChunkHeader chunk;
  for (bool first = true; readChunkHeader(in, chunk); first = false) {
    if (chunk.id == kData && chunk.size > 0) {
      takeData(in, chunk.size, layout);
      return WavParseResult::Ok;
    }
    if (first && chunk.id == kFact) {
      if (readFact(in, chunk.size, layout) != WavParseResult::Ok) return WavParseResult::BadFact;
      continue;
    }
    if (chunk.size > in.remaining()) break;
    in.skip(chunkSpan(chunk.size, padded));
  }
  return WavParseResult::NoDataChunk;
}

// The fallback for chunk sizes that do not hold together: an optional "fact"
// right after the format, then "data" found by sliding a four-byte window one
// byte at a time; a data chunk of size 0 is passed over.
WavParseResult searchData(Cursor& in, int64_t from, WavLayout& layout) {
  in.seek(from);
  layout.hasFact = false;
  layout.factSamples = 0;
  uint8_t window[4];
  if (!in.read(window, 4)) return WavParseResult::NoDataChunk;
  if (util::loadU32(window) == kFact) {
    uint32_t size = 0;
    if (!in.readU32(size) || readFact(in, size, layout) != WavParseResult::Ok)
      return WavParseResult::BadFact;
    if (!in.read(window, 4)) return WavParseResult::NoDataChunk;
  }
  for (;;) {
    while (util::loadU32(window) != kData) {
      std::memmove(window, window + 1, 3);
      if (!in.read(window + 3, 1)) return WavParseResult::NoDataChunk;
    }
    if (!in.read(window, 4)) return WavParseResult::NoDataChunk;
    uint32_t size = util::loadU32(window);
    if (size == 0) continue;  // the window now holds the four zero bytes
    takeData(in, size, layout);
    return WavParseResult::Ok;
  }
}

// After the format: the chunk walk with pad bytes, then without, then the
// byte-wise search.
WavParseResult findData(Cursor& in, const FormatEnd& end, WavLayout& layout) {
  const int64_t padded = end.position + (end.odd ? 1 : 0);
  for (auto [from, pads] : {std::pair{padded, true}, std::pair{end.position, false}}) {
    WavParseResult result = walkToData(in, from, pads, layout);
    if (result != WavParseResult::NoDataChunk || in.failed()) return result;
  }
  return searchData(in, end.position, layout);
}

}  // namespace

bool MemoryWavBytes::readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
  got = 0;
  if (offset < 0) return false;
  if (static_cast<uint64_t>(offset) >= bytes_.size()) return true;
  got = std::min(count, bytes_.size() - static_cast<size_t>(offset));
  std::memcpy(buffer, bytes_.data() + offset, got);
  return true;
}

WavParseResult parseWav(WavBytes& bytes, WavLayout& layout) {
  layout = WavLayout{};
  Cursor in(bytes);
  uint32_t riff = 0, riffSize = 0, wave = 0;
  WavParseResult result = WavParseResult::NotRiffWave;
  if (in.readU32(riff) && (riff == kRiff || riff == kRf64) && in.readU32(riffSize) &&
      in.readU32(wave) && wave == kWave) {
    result = riff == kRf64 ? readDs64(in, layout) : WavParseResult::Ok;
    FormatEnd formatEnd;
    if (result == WavParseResult::Ok) result = findFormat(in, layout, formatEnd);
    if (result == WavParseResult::Ok) result = findData(in, formatEnd, layout);
  }
  if (in.failed()) return WavParseResult::ReadError;
  if (result != WavParseResult::Ok) return result;
  const platform::PcmFormat& f = layout.format.fields;
  if (f.formatTag == platform::kWaveFormatPcm) {
    uint32_t frameBytes = uint32_t{f.bitsPerSample} * f.channels / 8;
    layout.dataLength -= layout.dataLength % frameBytes;
  }
  return WavParseResult::Ok;
}

uint32_t wavTotalSamples(const WavLayout& layout) {
  const platform::PcmFormat& f = layout.format.fields;
  if (f.formatTag == platform::kWaveFormatPcm) {
    uint32_t frameBytes = uint32_t{f.bitsPerSample} * f.channels / 8;
    return frameBytes ? static_cast<uint32_t>(
                            std::min<uint64_t>(layout.dataLength / frameBytes, UINT32_MAX))
                      : 0;
  }
  if (layout.hasFact) return layout.factSamples;
  if (f.avgBytesPerSec == 0) return 0;
  uint64_t samples = layout.dataLength / f.avgBytesPerSec * f.sampleRate;
  return static_cast<uint32_t>(std::min<uint64_t>(samples, UINT32_MAX));
}

}  // namespace qv::engine
