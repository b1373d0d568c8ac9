#pragma once
// The one playlist: full paths in play order and the current entry.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::app {

// The most entries playlist.qpl can hold (its count is 16 bits wide). The
// playlist never grows beyond it, so a saved playlist always reads back whole.
inline constexpr int32_t kMaxPlaylistEntries = 65535;

class Playlist {
 public:
  Playlist() = default;
  // Keeps the first kMaxPlaylistEntries entries; current is taken as it is.
  Playlist(std::vector<std::u16string> entries, int32_t current);

  int32_t count() const { return static_cast<int32_t>(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  // The current entry: 0 <= current < count while the list is not empty, 0
  // when it is; a freshly read file may break this until start-up repairs it.
  int32_t current() const { return current_; }
  void setCurrent(int32_t index) { current_ = index; }
  // True when index names an entry.
  bool holds(int32_t index) const { return index >= 0 && index < count(); }
  // index must name an entry.
  const std::u16string& entry(int32_t index) const { return entries_[static_cast<size_t>(index)]; }
  const std::vector<std::u16string>& entries() const { return entries_; }

  // Appends at the end; false (and nothing added) when the playlist is full.
  bool append(std::u16string path);
  // Removes the entry; current is left for the caller to adjust.
  void removeAt(int32_t index);
  // Replaces every entry (keeping the first kMaxPlaylistEntries) and current.
  void assign(std::vector<std::u16string> entries, int32_t current);
  void clear();

  bool operator==(const Playlist&) const = default;

 private:
  std::vector<std::u16string> entries_;
  int32_t current_ = 0;
};

}  // namespace qv::app
