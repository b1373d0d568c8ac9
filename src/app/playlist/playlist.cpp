/*
 * Caps the playlist at kMaxPlaylistEntries on every way in, with append refusing and assign
 * truncating, while current is stored unchecked; clear resets current to 0, the value an empty
 * list keeps.
 */
#include "app/playlist/playlist.h"

namespace qv::app {

Playlist::Playlist(std::vector<std::u16string> entries, int32_t current) {
  assign(std::move(entries), current);
}

bool Playlist::append(std::u16string path) {
  if (count() >= kMaxPlaylistEntries) return false;
  entries_.push_back(std::move(path));
  return true;
}

void Playlist::removeAt(int32_t index) {
  if (!holds(index)) return;
  entries_.erase(entries_.begin() + index);
}

void Playlist::assign(std::vector<std::u16string> entries, int32_t current) {
  // Given 70000 paths, the first 65535 are kept and the rest are dropped.
  if (entries.size() > static_cast<size_t>(kMaxPlaylistEntries))
    entries.resize(static_cast<size_t>(kMaxPlaylistEntries));
  entries_ = std::move(entries);
  current_ = current;
}

void Playlist::clear() {
  entries_.clear();
  current_ = 0;
}

}  // namespace qv::app
