/*
 * Cuts the artist and title out of the path by positions alone: the last separator, dot and dash
 * are found once in the truncated view, and every text is a substring between them.
 */
#include "face/track_name.h"

#include <algorithm>

#include "util/path.h"

namespace qv::face {

namespace {
constexpr size_t npos = std::u16string_view::npos;
}

TrackName splitTrackName(std::u16string_view path) {
  path = path.substr(0, std::min(path.size(), kTrackNameScanUnits));
  const size_t separator = path.rfind(util::kPathSeparator);
  const size_t nameStart = separator == npos ? 0 : separator + 1;
  const size_t dot = path.rfind(u'.');
  const size_t dash = path.rfind(u'-');
  // The title runs up to the extension's dot when that lies inside it.
  auto titleEnd = [&](size_t titleStart) {
    return dot != npos && dot >= titleStart ? dot : path.size();
  };

  TrackName name;
  if (dash == npos || dash < nameStart) {
    name.artist = kUnknownArtist;
    name.title = path.substr(nameStart, titleEnd(nameStart) - nameStart);
    return name;
  }
  // Example: "Artist - Song.mp3" has its dash at 7, and the spaces at 6 and 8 are stepped over,
  // giving artist 0..6 "Artist" and title 9..13 "Song".
  size_t artistEnd = dash;
  if (artistEnd > nameStart && path[artistEnd - 1] == u' ') --artistEnd;
  size_t titleStart = dash + 1;
  if (titleStart < path.size() && path[titleStart] == u' ') ++titleStart;
  name.artist = path.substr(nameStart, artistEnd - nameStart);
  name.title = path.substr(titleStart, titleEnd(titleStart) - titleStart);
  return name;
}

}  // namespace qv::face
