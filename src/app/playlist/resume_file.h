#pragma once
// resume.dat: where the listener left off, in the program folder beside
// playlist.qpl, little-endian:
//   0   4 bytes  "QVRS"
//   4   u16      version (1)
//   6   u16      long-entry count N (at most kMaxLongEntries)
//   8   i32      playing entry's index in the playlist, -1 for none
//   12  u32 x2   check of that entry's path (low word, high word)
//   20  u32      its position in milliseconds
//   24  N times: u32 x2 path check, u32 position in milliseconds; the most
//       recently left first
//   24 + 12N  u32 check of every byte before it
// A file of any other size, version or check is damaged and read as nothing.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::app {

inline constexpr std::u16string_view kResumeFileName = u"resume.dat";
inline constexpr size_t kMaxLongEntries = 100;

// A 64-bit check of a path's UTF-16 units: two paths with the same check are
// taken to be the same file.
uint64_t pathCheck(std::u16string_view path);

struct ResumePlace {
  uint64_t pathCheck = 0;
  uint32_t positionMs = 0;
  bool operator==(const ResumePlace&) const = default;
};

struct ResumeRecord {
  int32_t playingIndex = -1;  // -1: nothing was loaded
  ResumePlace playing;
  std::vector<ResumePlace> longEntries;  // most recently left first
  bool operator==(const ResumeRecord&) const = default;
};

// Writes at most kMaxLongEntries long entries, the first ones.
std::vector<uint8_t> encodeResumeFile(const ResumeRecord& record);
// Nothing when the bytes are not exactly one undamaged file.
std::optional<ResumeRecord> decodeResumeFile(std::span<const uint8_t> bytes);

// The record in folder (ending with '/', StateFolders::stateFolder); an
// empty one when the file is missing or damaged.
ResumeRecord loadResumeFile(const std::u16string& folder);
// Replaces the file in one step, so an interrupted write leaves the old one.
bool saveResumeFile(const std::u16string& folder, const ResumeRecord& record);

}  // namespace qv::app
