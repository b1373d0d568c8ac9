#pragma once
// The codec layer for compressed WAV: converts the audio of a WAVE format tag
// to PCM in steps, the way the original platform's audio compression manager
// did (suggest a PCM format, open a stream, ask how much source fits, prepare,
// convert, unprepare, reset, close). Plain PCM is copied here; every other tag
// goes to the codec module (codec_module.h), loaded from the program folder
// when the first such format is asked about. Without the module, or without the
// libavcodec it needs, those formats are refused. Output is interleaved signed
// 16-bit little-endian.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio_device.h"

namespace qv::platform {

inline constexpr uint16_t kWaveFormatIeeeFloat = 0x0003;
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// A WAVE format chunk: the fixed fields, then the bytes that follow the
// extra-size field (extra.size() is the extra size).
struct WaveFormat {
  PcmFormat fields;
  std::vector<uint8_t> extra;
};

// The PCM format a source converts to: plain PCM of 8, 16, 24 or 32 bits stays
// as it is; other tags that a decoder takes become 16-bit PCM with the source's
// channels and rate. False when no decoder takes the format (or it has no
// channels or rate).
bool suggestPcmFormat(const WaveFormat& source, PcmFormat& pcm);

// One step of a conversion: source bytes in, PCM out. The stream fills the
// "used" fields; source bytes beyond the last whole block are left unused,
// unless the step holds the end of the data: a short last block is then
// decoded too, where the codec can (an ADPCM block cut short holds samples).
struct ConversionHeader {
  const uint8_t* source = nullptr;
  uint32_t sourceLength = 0;
  bool endOfData = false;
  uint32_t sourceUsed = 0;
  uint8_t* destination = nullptr;
  uint32_t destinationLength = 0;
  uint32_t destinationUsed = 0;
  bool prepared = false;
};

// A conversion from one source format to the PCM format suggested for it.
// Destroying it closes it. One thread at a time.
class ConversionStream {
 public:
  // None when the formats do not go together or the decoder cannot start.
  static std::unique_ptr<ConversionStream> open(const WaveFormat& source, const PcmFormat& pcm);
  virtual ~ConversionStream() = default;

  // Source bytes, in whole source blocks, whose PCM fits in outputBytes
  // together with the PCM still held back from earlier steps. May be 0.
  virtual uint32_t sourceBytesFor(uint32_t outputBytes) const = 0;
  // Checks the header's buffers and marks it prepared.
  virtual bool prepare(ConversionHeader& header) = 0;
  // Converts the whole source blocks of a prepared header. PCM held back from
  // earlier steps comes out first; PCM that does not fit the destination is
  // held back for the next step, so nothing decoded is lost. False when the
  // decoder rejects the data.
  virtual bool convert(ConversionHeader& header) = 0;
  virtual bool unprepare(ConversionHeader& header) = 0;
  // Bytes of PCM decoded and not yet delivered.
  virtual uint32_t heldBytes() const = 0;
  // Bytes of PCM that one whole source block yields.
  virtual uint64_t blockOutputBytes() const = 0;
  // Forgets the decoder's state and everything held back (after a seek).
  virtual void reset() = 0;
};

}  // namespace qv::platform
