#pragma once
// A picture stored in a media file itself: an ID3v2 tag (MP3, also in front
// of FLAC), FLAC's PICTURE blocks, Ogg Vorbis comments. The front cover is
// preferred, else the first picture; only JPEG and PNG data are taken.
//
// Thread: any; each call is independent.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace qv::art {

// The largest ID3v2 tag, FLAC block or Ogg comment packet searched for a
// picture (a cover is far smaller; the cap bounds what a damaged or hostile
// file can make the program allocate). Lengths read from the file are also
// checked against its size before they drive an allocation or a copy.
inline constexpr uint64_t kMaxEmbeddedBytes = 32u << 20;

// The picture's bytes as stored (JPEG or PNG); none when the file holds none.
std::optional<std::vector<uint8_t>> embeddedPicture(std::u16string_view mediaPath);

}  // namespace qv::art
