#pragma once
// What an MP3 encoder added around the music: the Xing, "Info" or VBRI frame that holds no
// audio, the encoder delay and padding of a LAME tag or an iTunes "iTunSMPB" comment, and the
// range of decoded samples that is the music. Pure functions over bytes.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sources/mp3_frame_header.h"

namespace qv::sources {

// libmad's synthesis delays every stream by this many samples.
inline constexpr int64_t kLibmadDelaySamples = 529;
// Bytes from a frame's start that infoFrameTag and lameTagEdges may look at: the largest Xing
// tag (all four fields) behind the longest side information, then the LAME tag's 24 bytes.
inline constexpr size_t kEdgesProbeBytes = 192;
// Bytes of an ID3v2 tag that itunesGaplessEdges is given at most.
inline constexpr size_t kItunesTagProbeBytes = 65536;

// Samples the encoder put before and after the music, and the music's own length (0 unknown).
struct EncoderEdges {
  uint32_t delay = 0;
  uint32_t padding = 0;
  uint64_t musicSamples = 0;
  bool operator==(const EncoderEdges&) const = default;
};

// Whether the first `length` bytes of the frame whose header is `header` hold a Xing, "Info" or
// VBRI tag, whatever its frame count: such a frame carries no audio.
bool isInfoFrame(const FrameHeader& header, const uint8_t* frame, size_t length);

// Delay and padding of the LAME tag behind a Xing or "Info" tag in that frame; nullopt without
// one (an encoder string other than LAME's or libavcodec's is not trusted).
std::optional<EncoderEdges> lameTagEdges(const FrameHeader& header, const uint8_t* frame,
                                         size_t length);

// Delay, padding and length of an "iTunSMPB" comment frame in the ID3v2 tag whose first
// `length` bytes are at `tag` (version 2.3 or 2.4); nullopt without one.
std::optional<EncoderEdges> itunesGaplessEdges(const uint8_t* tag, size_t length);

// The decoded samples (per channel, counted from the first audio frame's first sample) that
// are the music: [first, end), end -1 where the stream's length is not known.
struct PlayWindow {
  int64_t first = 0;
  int64_t end = -1;
  bool operator==(const PlayWindow&) const = default;
};

// The window for edges (none: everything decoded plays) over a stream that decodes to
// decodedSamples (-1 unknown). libmad's delay moves both bounds; padding shorter than that
// delay cuts nothing. Edges that would leave nothing to play are ignored.
PlayWindow playWindow(const std::optional<EncoderEdges>& edges, int64_t decodedSamples);

}  // namespace qv::sources
