#pragma once
// The artist and title shown for a playlist entry, taken from its file name
// ("Artist - Title.ext"), never from tags.

#include <string>
#include <string_view>

namespace qv::face {

inline constexpr std::u16string_view kUnknownArtist = u"(unknown artist)";
inline constexpr std::u16string_view kEmptyPlaylistTitle = u"(empty playlist)";
// Only this many leading code units of a path are looked at.
inline constexpr size_t kTrackNameScanUnits = 260;

struct TrackName {
  std::u16string artist;
  std::u16string title;
  bool operator==(const TrackName&) const = default;
};

// Splits the file name at its last dash: the artist before it and the title
// after it up to the extension, each without the one space next to the dash. A
// dash inside a folder name does not count; without a counting dash the artist
// is unknown and the title is the name without its extension. A name without an
// extension (or with its last dot before the title) keeps the title to its end.
TrackName splitTrackName(std::u16string_view path);

}  // namespace qv::face
