/*
 * Answers where an entry should start and records where entries are left, all in record_. Only
 * entries longer than kLongEntryMs get a place in the long-entry table. heard updates the playing
 * slot and that entry's long place. left stores the loaded entry's final place, and finished
 * forgets it; both act only while loaded_ holds a path, and both clear it. Places are matched by
 * pathCheck of the path.
 */
#include "app/playlist/resume_keeper.h"

#include <algorithm>

namespace qv::app {

namespace {

int32_t placeWithin(uint32_t positionMs, int32_t durationMs) {
  // A duration of zero or less, or a position at or past the end, gives 0. For example, 90000 ms
  // in a 60000 ms entry starts from 0.
  return durationMs > 0 && positionMs < static_cast<uint32_t>(durationMs)
             ? static_cast<int32_t>(positionMs)
             : 0;
}

bool isLong(int32_t durationMs) {
  return durationMs > kLongEntryMs;
}

}  // namespace

bool ResumeKeeper::mayResume(int32_t index, std::u16string_view path) const {
  const uint64_t check = pathCheck(path);
  // The playing slot counts only for the same index and path and a position past 0. A long entry
  // counts by path alone, before its duration is known.
  if (index == record_.playingIndex && check == record_.playing.pathCheck &&
      record_.playing.positionMs > 0)
    return true;
  return std::ranges::any_of(record_.longEntries,
                             [check](const ResumePlace& p) { return p.pathCheck == check; });
}

int32_t ResumeKeeper::startPlace(int32_t index, std::u16string_view path,
                                 int32_t durationMs) const {
  // An exact match on the playing slot returns its place even for an entry that is not long.
  if (index == record_.playingIndex && pathCheck(path) == record_.playing.pathCheck)
    return placeWithin(record_.playing.positionMs, durationMs);
  return longEntryPlace(path, durationMs);
}

int32_t ResumeKeeper::longEntryPlace(std::u16string_view path, int32_t durationMs) const {
  if (!isLong(durationMs)) return 0;
  const uint64_t check = pathCheck(path);
  for (const ResumePlace& place : record_.longEntries)
    if (place.pathCheck == check) return placeWithin(place.positionMs, durationMs);
  return 0;
}

void ResumeKeeper::left(int32_t positionMs, int32_t durationMs) {
  if (loaded_.empty()) return;
  keepLongPlace(pathCheck(loaded_), positionMs, durationMs);
  loaded_.clear();
}

void ResumeKeeper::finished() {
  if (loaded_.empty()) return;
  const uint64_t check = pathCheck(loaded_);
  std::erase_if(record_.longEntries,
                [check](const ResumePlace& p) { return p.pathCheck == check; });
  loaded_.clear();
}

void ResumeKeeper::heard(int32_t index, std::u16string_view path, int32_t positionMs,
                         int32_t durationMs) {
  // A negative index empties only the playing slot; the long-entry places stay.
  if (index < 0) {
    record_.playingIndex = -1;
    record_.playing = {};
    return;
  }
  const uint32_t position = static_cast<uint32_t>(std::max(positionMs, 0));
  record_.playingIndex = index;
  record_.playing = {pathCheck(path), position};
  // positionMs is passed unclamped; keepLongPlace clamps it itself.
  keepLongPlace(record_.playing.pathCheck, positionMs, durationMs);
}

// Most recently left first; the least recently left goes when the table is full.
void ResumeKeeper::keepLongPlace(uint64_t check, int32_t positionMs, int32_t durationMs) {
  if (!isLong(durationMs)) return;
  // The old place is removed first, so each path appears at most once in the table.
  std::erase_if(record_.longEntries,
                [check](const ResumePlace& p) { return p.pathCheck == check; });
  // A place that would restart at 0 leaves the entry out of the table altogether.
  if (placeWithin(static_cast<uint32_t>(std::max(positionMs, 0)), durationMs) == 0) return;
  // positionMs is positive here, because placeWithin returned it nonzero.
  record_.longEntries.insert(record_.longEntries.begin(),
                             {check, static_cast<uint32_t>(positionMs)});
  if (record_.longEntries.size() > kMaxLongEntries) record_.longEntries.resize(kMaxLongEntries);
}

}  // namespace qv::app
