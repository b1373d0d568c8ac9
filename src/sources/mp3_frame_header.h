#pragma once
// MPEG audio frame headers and the Xing / VBRI length tags: pure functions over bytes,
// shared by the MP3 file source's frame search and length estimate.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv::sources {

// One parsed four-byte frame header.
struct FrameHeader {
  int32_t mpegVersion = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
  int32_t layer = 0;        // 1, 2 or 3
  int32_t channels = 0;     // 1 for single-channel mode, else 2
  int32_t sampleRate = 0;   // Hz
  int32_t bitrate = 0;      // kbit/s
  int32_t frameBytes = 0;   // whole frame, header included
  int32_t samplesPerFrame = 0;
  bool operator==(const FrameHeader&) const = default;
};

// Quick test used by every frame search: sync, layer not reserved, bit-rate index neither
// free format nor 15, rate index not 3. Reads exactly four bytes at `bytes`.
bool isPlausibleFrameHeader(const uint8_t* bytes);

// The four bytes at `bytes` as the big-endian word parseFrameHeader takes.
uint32_t frameHeaderWord(const uint8_t* bytes);

// Full parse of a header word; nullopt when any field is invalid.
std::optional<FrameHeader> parseFrameHeader(uint32_t header);

// Version and layer as parseFrameHeader derives them, read straight from the second header
// byte; for searches that match a stream's version and layer.
int32_t headerVersion(uint8_t secondByte);
int32_t headerLayer(uint8_t secondByte);

// Length of the Layer III side information that follows the four header bytes.
int32_t sideInfoLength(int32_t mpegVersion, int32_t channels);

// Bytes from a tag's name on that readVbrFrameCount may look at.
inline constexpr size_t kVbrTagBytes = 18;
// A VBRI tag sits 32 bytes behind the four header bytes whatever the length of the side
// information, where a Xing tag follows it.
inline constexpr size_t kVbriTagOffset = 36;
// Bytes from a frame's start that vbrFrameCountInFrame may look at.
inline constexpr size_t kVbrProbeBytes = kVbriTagOffset + kVbrTagBytes;

// Frame count from a "Xing" or "Info" tag (count at offset 8; LAME names the tag of a
// constant-rate file "Info") or a "VBRI" tag (count at offset 14),
// big-endian, in `bytes` = the data right behind the side information. nullopt when there is
// no tag, the bytes end before the count, or the count is 0: a tag claiming no frames says
// nothing about the length and must not be divided by.
std::optional<uint32_t> readVbrFrameCount(const uint8_t* bytes, size_t length);

// Frame count of a "Xing" or "Info" tag right behind the side information or of a "VBRI" tag at
// kVbriTagOffset, in the first `length` bytes of the frame whose header is `header`.
std::optional<uint32_t> vbrFrameCountInFrame(const FrameHeader& header, const uint8_t* frame,
                                             size_t length);

// Length of a stream as the file source estimates it before playing.
struct Mp3LengthEstimate {
  int64_t totalSamples = 0;  // per channel
  int32_t frameBytes = 0;    // average frame length used for seeking
};

// streamBytes: the audio from the first frame on, tags left out. With a tag frame count N: N
// frames of the first frame's length in samples, spread evenly over those bytes. Without one, or
// with a count larger than the byte count: the bytes divided into frames of the first frame's
// length. A frame length of 0 or less (an invalid header) gives an empty estimate. frameBytes
// saturates at the largest 32-bit value for a tiny count in a huge stream.
Mp3LengthEstimate estimateMp3Length(const FrameHeader& firstFrame, int64_t streamBytes,
                                    std::optional<uint32_t> vbrFrameCount);

}  // namespace qv::sources
