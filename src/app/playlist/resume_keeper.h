#pragma once
// Where the listener left off: the place in the entry the Player holds, for
// the next start, and the places of long entries (audiobooks, long mixes)
// left for another entry, for when they are played again. Positions are what
// the Player reports as heard, in milliseconds.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/playlist/resume_file.h"

namespace qv::app {

// Entries longer than this keep their place when the listener moves on.
inline constexpr int32_t kLongEntryMs = 20 * 60 * 1000;
// While playing, the place is written at least this often, so a crash loses
// no more than this much.
inline constexpr uint32_t kResumeSaveMs = 10000;

class ResumeKeeper {
 public:
  explicit ResumeKeeper(ResumeRecord stored = {}) : record_(std::move(stored)) {}

  // Where a start shows entry index (with path) of durationMs: the stored
  // place when the record names that entry, else a long entry's kept place;
  // 0 when there is none or it lies at or past the end.
  int32_t startPlace(int32_t index, std::u16string_view path, int32_t durationMs) const;
  // Whether startPlace could be more than 0 for this entry, before its length
  // is known (so a start opens no file it will not resume).
  bool mayResume(int32_t index, std::u16string_view path) const;
  // Where a long entry being played again continues; 0 for any other.
  int32_t longEntryPlace(std::u16string_view path, int32_t durationMs) const;

  // The Player opened path to play it, or went on to it without a gap.
  void arrived(std::u16string path) { loaded_ = std::move(path); }
  // The entry the Player held played to its end (another followed it without
  // a gap): a long one gives up its place.
  void finished();
  // The Player is about to let the entry it holds go at positionMs of
  // durationMs: a long one keeps its place (at 0, its end having been
  // reached, it gives it up).
  void left(int32_t positionMs, int32_t durationMs);
  // What is heard now: entry index (with path) at positionMs of durationMs;
  // index -1 when the Player holds no entry. A long entry's kept place follows.
  void heard(int32_t index, std::u16string_view path, int32_t positionMs, int32_t durationMs);

  const ResumeRecord& record() const { return record_; }

 private:
  void keepLongPlace(uint64_t check, int32_t positionMs, int32_t durationMs);

  ResumeRecord record_;
  std::u16string loaded_;  // the entry the Player holds; empty for none
};

}  // namespace qv::app
