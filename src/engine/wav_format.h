#pragma once
// The layout of a RIFF WAVE file: its format chunk, the optional "fact" sample
// count and where the audio data lies. A pure parse over random-access bytes:
// every size read from the file is checked against what the file holds before
// it drives an allocation, a copy or a loop.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/audio/codec_stream.h"

namespace qv::engine {

// The bytes of a WAV file, read at any offset.
class WavBytes {
 public:
  virtual ~WavBytes() = default;
  virtual int64_t size() const = 0;
  // Up to count bytes from offset; got is what arrived (fewer only at the end
  // of the file). False on a read error.
  virtual bool readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) = 0;
};

// A file held in memory (tests, the fuzz target).
class MemoryWavBytes final : public WavBytes {
 public:
  explicit MemoryWavBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  bool readAt(int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;

 private:
  std::span<const uint8_t> bytes_;
};

inline constexpr uint16_t kMaxWavBlockAlign = 4096;

struct WavLayout {
  platform::WaveFormat format;
  bool hasFact = false;
  uint32_t factSamples = 0;
  int64_t dataStart = 0;    // file offset of the first data byte
  uint64_t dataLength = 0;  // bytes of audio, limited to what the file holds
  // An RF64 file, and the data size its "ds64" chunk gives.
  bool rf64 = false;
  uint64_t rf64DataSize = 0;
};

enum class WavParseResult {
  Ok,
  NotRiffWave,       // no "RIFF" (or "RF64") ... "WAVE" header
  BadDs64,           // an RF64 file that does not begin with a complete "ds64" chunk
  NoFormatChunk,     // the file ends before a complete "fmt " chunk header
  FormatTooShort,    // a format chunk of fewer than 16 bytes
  FormatTruncated,   // the format chunk claims more bytes than the file holds
  BadExtraSize,      // the extra size claims more bytes than the format chunk holds
  BadBlockAlign,     // block alignment 0 or above 4096
  BadPcmSampleSize,  // PCM whose sample frames would have no whole byte
  BadFact,           // a "fact" chunk whose size is not 4, or cut short
  NoDataChunk,       // the file ends before a "data" chunk with a size
  ReadError,
};

// Reads the layout, of a RIFF file or of an RF64 one (whose data size may
// stand in its "ds64" chunk). Chunks are walked by their sizes, honouring the pad byte
// after an odd size and falling back to the reading without it; an optional
// "fact" may follow the format right behind it, and data chunks of size 0 are
// passed over. When the sizes after the format lead nowhere, "data" is searched
// for byte by byte. PCM data is cut to whole sample frames.
WavParseResult parseWav(WavBytes& bytes, WavLayout& layout);

// Length in samples per channel: PCM from the data length; other tags from the
// "fact" count, else whole seconds of data at the average byte rate (0 when
// that rate is 0).
uint32_t wavTotalSamples(const WavLayout& layout);

}  // namespace qv::engine
