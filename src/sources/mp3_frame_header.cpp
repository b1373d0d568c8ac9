/*
 * Turns the four bytes at a frame's start into a FrameHeader by table lookup, finds the frame
 * count of a Xing, "Info" or VBRI tag inside a frame, and estimates a stream's samples and average
 * frame length. The average comes from that count when one is believable, else from the first
 * frame's own length. Headers with no sync, layer bits 0, bit-rate index 0 or 15, or rate index 3
 * are refused, so free-format streams never parse.
 */
#include "sources/mp3_frame_header.h"

#include <array>
#include <cstring>
#include <limits>

namespace qv::sources {
namespace {

// Sample rates in Hz by version (MPEG-1, MPEG-2, MPEG-2.5) and the two-bit rate index.
constexpr std::array<std::array<int32_t, 3>, 3> kSampleRates{{
    {44100, 48000, 32000},
    {22050, 24000, 16000},
    {11025, 12000, 8000},
}};

// Bit rates in kbit/s by version, layer and the four-bit index; 0 marks free format and the
// forbidden index 15. MPEG-2.5 uses the MPEG-2 rows.
constexpr std::array<std::array<std::array<int32_t, 16>, 3>, 3> kBitrates{{
    {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    }},
    {{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    }},
    {{
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
    }},
}};

constexpr uint32_t kSyncMask = 0xFFE00000u;
constexpr size_t kXingCountOffset = 8;
constexpr size_t kVbriCountOffset = 14;

uint32_t readBigEndian32(const uint8_t* bytes) {
  return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
         uint32_t{bytes[3]};
}

// Frame length in bytes; unsigned arithmetic that truncates, as the bit-rate tables intend.
int32_t frameLength(int32_t version, int32_t layer, uint32_t bitrate, uint32_t sampleRate,
                    uint32_t padding) {
  if (layer == 1) return static_cast<int32_t>((12000u * bitrate / sampleRate + padding) * 4u);
  // MPEG-2 and 2.5 Layer III frames hold 576 samples, half of MPEG-1's 1152, so the factor halves
  // too.
  if (layer == 3 && version != 1)
    return static_cast<int32_t>(72000u * bitrate / sampleRate + padding);
  // Layers II and III of MPEG-1: 128 kbit/s at 44100 Hz gives 18432000 / 44100 = 417 bytes, or 418
  // with padding.
  return static_cast<int32_t>(144000u * bitrate / sampleRate + padding);
}

int32_t samplesPerFrame(int32_t version, int32_t layer) {
  if (layer == 1) return 384;
  if (layer == 3 && version != 1) return 576;
  return 1152;
}

}  // namespace

// A byte-level check of the same rules parseFrameHeader applies, without building a header: sync,
// a layer other than 0, a bit-rate index other than 0 and 15, a rate index other than 3.
bool isPlausibleFrameHeader(const uint8_t* bytes) {
  const uint8_t b1 = bytes[1];
  const uint8_t b2 = bytes[2];
  const uint8_t bitrateNibble = b2 & 0xF0;
  return bytes[0] == 0xFF && b1 >= 0xE0 && (b1 & 0x06) != 0 && bitrateNibble != 0xF0 &&
         bitrateNibble != 0x00 && (b2 & 0x0C) != 0x0C;
}

uint32_t frameHeaderWord(const uint8_t* bytes) {
  return readBigEndian32(bytes);
}

int32_t headerVersion(uint8_t secondByte) {
  // Bit 0x10 clear means MPEG-2.5; otherwise bit 0x08 picks MPEG-1 (set) or MPEG-2.
  if ((secondByte & 0x10) == 0) return 3;  // the reserved code reads as MPEG-2.5 too
  return (secondByte & 0x08) != 0 ? 1 : 2;
}

int32_t headerLayer(uint8_t secondByte) {
  // Layer bits 3, 2 and 1 give layers 1, 2 and 3; bits 0 give 4, which parseFrameHeader refuses
  // before it gets here.
  return 4 - ((secondByte >> 1) & 3);
}

std::optional<FrameHeader> parseFrameHeader(uint32_t header) {
  const uint32_t layerBits = (header >> 17) & 3;
  const uint32_t bitrateIndex = (header >> 12) & 15;
  const uint32_t rateIndex = (header >> 10) & 3;
  if ((header & kSyncMask) != kSyncMask || layerBits == 0 || bitrateIndex == 15 ||
      bitrateIndex == 0 || rateIndex == 3) {
    return std::nullopt;
  }
  FrameHeader h;
  h.mpegVersion = headerVersion(static_cast<uint8_t>(header >> 16));
  h.layer = 4 - static_cast<int32_t>(layerBits);
  h.sampleRate = kSampleRates[h.mpegVersion - 1][rateIndex];
  h.bitrate = kBitrates[h.mpegVersion - 1][h.layer - 1][bitrateIndex];
  if (h.sampleRate == 0 || h.bitrate == 0) return std::nullopt;
  // Channel mode 3 is single channel; every other mode decodes to two.
  h.channels = ((header >> 6) & 3) == 3 ? 1 : 2;
  const uint32_t padding = (header >> 9) & 1;
  h.frameBytes = frameLength(h.mpegVersion, h.layer, static_cast<uint32_t>(h.bitrate),
                             static_cast<uint32_t>(h.sampleRate), padding);
  h.samplesPerFrame = samplesPerFrame(h.mpegVersion, h.layer);
  return h;
}

int32_t sideInfoLength(int32_t mpegVersion, int32_t channels) {
  // A Xing tag follows the side information, so it sits 4 + 32 = 36 bytes into an MPEG-1 stereo
  // frame and 4 + 9 = 13 into an MPEG-2 mono one.
  if (mpegVersion == 1) return channels == 1 ? 17 : 32;
  return channels == 1 ? 9 : 17;
}

std::optional<uint32_t> readVbrFrameCount(const uint8_t* bytes, size_t length) {
  if (bytes == nullptr || length < 4) return std::nullopt;
  size_t countOffset = 0;
  if (std::memcmp(bytes, "Xing", 4) == 0 || std::memcmp(bytes, "Info", 4) == 0) {
    countOffset = kXingCountOffset;
  } else if (std::memcmp(bytes, "VBRI", 4) == 0) {
    countOffset = kVbriCountOffset;
  } else {
    return std::nullopt;
  }
  if (length < countOffset + 4) return std::nullopt;
  const uint32_t count = readBigEndian32(bytes + countOffset);
  // A zero count reads as no count, so callers fall back to the first frame's length.
  if (count == 0) return std::nullopt;
  return count;
}

std::optional<uint32_t> vbrFrameCountInFrame(const FrameHeader& header, const uint8_t* frame,
                                             size_t length) {
  if (frame == nullptr) return std::nullopt;
  const size_t xingAt =
      4 + static_cast<size_t>(sideInfoLength(header.mpegVersion, header.channels));
  if (length >= xingAt + 4 &&
      (std::memcmp(frame + xingAt, "Xing", 4) == 0 || std::memcmp(frame + xingAt, "Info", 4) == 0))
    return readVbrFrameCount(frame + xingAt, length - xingAt);
  // VBRI sits at a fixed offset whatever the side information's length, and only counts when no
  // Xing or "Info" tag was found first.
  if (length >= kVbriTagOffset + 4 && std::memcmp(frame + kVbriTagOffset, "VBRI", 4) == 0)
    return readVbrFrameCount(frame + kVbriTagOffset, length - kVbriTagOffset);
  return std::nullopt;
}

Mp3LengthEstimate estimateMp3Length(const FrameHeader& firstFrame, int64_t streamBytes,
                                    std::optional<uint32_t> vbrFrameCount) {
  Mp3LengthEstimate estimate;
  if (firstFrame.frameBytes <= 0 || streamBytes < 0) return estimate;
  // A count above the byte count cannot be true; the tag is ignored then.
  if (vbrFrameCount && *vbrFrameCount > 0 && *vbrFrameCount <= streamBytes) {
    // With 10000 counted frames over 4180000 bytes of MPEG-1 Layer III, the estimate is 11520000
    // samples and an average of 418 bytes per frame.
    const int64_t frames = *vbrFrameCount;
    estimate.totalSamples = frames * firstFrame.samplesPerFrame;
    const int64_t average = streamBytes / frames;
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    estimate.frameBytes = static_cast<int32_t>(average > kLargest ? kLargest : average);
    return estimate;
  }
  // Without a usable count every frame is taken to be as long as the first: 4180000 / 418 gives
  // 10000 frames. The division truncates, so a partial frame at the end adds no samples.
  estimate.totalSamples = (streamBytes / firstFrame.frameBytes) * firstFrame.samplesPerFrame;
  estimate.frameBytes = firstFrame.frameBytes;
  return estimate;
}

}  // namespace qv::sources
