#pragma once
// Title and artist from a song's tags: ID3v2.2 to 2.4 (TIT2/TT2, TPE1/TP1),
// Vorbis comments in Ogg (Vorbis, Opus) and FLAC (TITLE, ARTIST), an APE tag
// or ID3v1 at the end of the file. The bytes come from the file, so every
// length is checked against what was read before it is used: a frame that
// claims more than is there is refused, never read or allocated.
//
// Thread: any; nothing here keeps state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "face/track_name.h"

namespace qv::face {

// At most this much of one file is read: its start, and its end for the tags
// kept there.
inline constexpr size_t kMaxTagReadBytes = 64 * 1024;
inline constexpr size_t kTagTailBytes = 4 * 1024;

// What the tags give; an empty text is one they do not give.
struct TagTexts {
  std::u16string title;
  std::u16string artist;
  bool empty() const { return title.empty() && artist.empty(); }
  bool operator==(const TagTexts&) const = default;
};

// The file name's split with what the tags give put in its place.
TrackName withTags(TrackName fromName, const TagTexts& tags);

// The title and artist texts the face shows for the current entry: its split
// name with what its tags give (when they were looked up) in its place, or
// the empty playlist's title and the unknown artist when there is none.
TrackName titleTexts(std::optional<std::u16string_view> currentEntryPath,
                     const std::optional<TagTexts>& tags = std::nullopt);

// From the first bytes of a file (head) and its last ones (tail, which may
// overlap head or be empty): the first kind of tag that gives a title or an
// artist, tried in the order ID3v2, Vorbis comments, APE, ID3v1.
TagTexts tagsFromBytes(std::span<const uint8_t> head, std::span<const uint8_t> tail);

// Reads at most kMaxTagReadBytes of a regular file and parses them; empty
// when the file has no tags or cannot be read.
TagTexts readTrackTags(std::u16string_view path);

}  // namespace qv::face
