#pragma once
// Records and codes shared by the Player, its sources and the user interface.

#include <array>
#include <cstdint>

namespace qv::engine {

// Equalizer positions run from 0 (slider top, most gain) to 63; 31 is neutral.
struct EqualizerSettings {
  int32_t enabled = 0;
  int32_t preamp = 31;
  std::array<int32_t, 10> band{31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
  bool operator==(const EqualizerSettings&) const = default;
};

inline constexpr int32_t kEqualizerNeutral = 31;
inline constexpr int32_t kEqualizerMaxPosition = 63;

// The ranges a user's OutputSettings are kept to, and the two decoding
// priorities offered (OutputSettings::decodePriority).
inline constexpr int32_t kMinChosenQueueLengthMs = 1000;
inline constexpr int32_t kMaxChosenQueueLengthMs = 5000;
inline constexpr int32_t kMaxPrebufferPercent = 100;
inline constexpr int32_t kNormalDecodePriority = 3;
inline constexpr int32_t kLowDecodePriority = 4;

struct OutputSettings {
  int32_t decodePriority = 2;  // 2 above normal, 3 normal, 4 below normal
  int32_t queueLengthMs = 1000;
  int32_t prebufferPercent = 50;
  std::array<int32_t, 4> reserved{0, 0, 0, 0};
  bool operator==(const OutputSettings&) const = default;
};

// Format of the open source; kinds other than MP3 fill only channels, sampleRate, bitrate.
struct StreamInfo {
  int32_t mpegVersion = 0;
  int32_t layer = 0;
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t bitrate = 0;  // kbit/s
  int32_t frameBytes = 0;
  int32_t samplesPerFrame = 0;
  bool operator==(const StreamInfo&) const = default;
};

enum class PlayerState : int32_t { Stopped = 0, Playing = 1, Paused = 2, Starting = 3 };

enum class SourceKind : int32_t { None = 0, Mp3 = 1, OggVorbis = 2, Wav = 3, Plugin = 4 };

enum class DecodeResult : int32_t { EndOfData = 0, StopRequested = 1, Failure = 2 };

// Why a run ended: the second parameter of MsgStateChanged with the stopped
// state (0 with every other state). Failed is 1, as the failure flag was.
enum class RunEnd : int32_t { DataEnded = 0, Failed = 1, StopAsked = 2 };

// The messages the Player posts to its notify window.
inline constexpr uint32_t MsgStateChanged = 11025;  // first: PlayerState, second: RunEnd
// The device has played the first sample of the song armed to follow: it is
// the current song now (no parameters).
inline constexpr uint32_t MsgSongChanged = 11026;

}  // namespace qv::engine
