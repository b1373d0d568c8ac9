#pragma once
// Album art: a picture for the playlist's current entry, stretched into every
// art box of the skin's face buffer, where the next paint finds it.
//
// Thread: drawArt and showAlbumArt on the user-interface thread only (they
// write the face buffer); findAlbumArt and decodeJpeg on any thread, the main
// window's art worker (art_loader.h) among them. Callers wait (the main
// window's album art timer) so that quick stepping through the playlist
// decodes nothing, and pictures are decoded no larger than the largest art
// box needs.

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/graphics/geometry.h"
#include "platform/graphics/image_decode.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::art {

// Pictures come from outside the program, so their declared sizes are not
// trusted. A picture may declare up to 40 million pixels (a 6000 x 6000
// baseline cover shows; 60000 x 60000 is refused before any pixel buffer
// exists). libjpeg's working memory is held to 56 MB, so no picture costs
// more than 64 MB: a progressive file keeps all its coefficients, 2 bytes per
// pixel and component, so one beyond about 18 million pixels (4:2:0), 9
// million (4:4:4) or 7 million (CMYK) is refused when its buffer is asked
// for. A JPEG may have 100 scans (common encoders write about ten). Beyond
// any of these the picture is abandoned.
inline constexpr int64_t kMaxPicturePixels = 40'000'000;
inline constexpr int32_t kMaxJpegScans = 100;
inline constexpr int64_t kMaxDecoderBytes = 56ll << 20;
inline constexpr platform::ImageLimits kPictureLimits{kMaxPicturePixels, kMaxJpegScans,
                                                      kMaxDecoderBytes};

// The smallest size that covers every art box: the widest box's width and the
// tallest box's height. 0 x 0 when the skin has no art box.
platform::Size artBoxCover(const skin::Skin& skin);

// The JPEG file at path at the smallest libjpeg scale that is still at least
// cover large (full size for smaller pictures); none when the file cannot be
// opened, libjpeg rejects or warns about it, or it is beyond the limits.
std::optional<platform::Surface> decodeJpeg(std::u16string_view path, platform::Size cover);

// Stretches the whole picture into every art box of the face buffer (no
// aspect kept, plain stretching), or, with no picture, copies the skin's
// background under each box back into the face buffer.
void drawArt(skin::Skin& skin, const platform::Surface* picture);

// The picture of a playlist entry: in the entry's folder Folder.jpg, then
// cover.jpg, then front.jpg, each in any letter case, the first that decodes;
// then a JPEG or PNG embedded in the entry's own file (ID3v2 in MP3, FLAC's
// picture block, Ogg Vorbis comments). None when there is none. pictureFile,
// when given, receives the picture file's path, or empty for a picture from
// inside the entry's file or none.
std::optional<platform::Surface> findAlbumArt(std::u16string_view entryPath, platform::Size cover,
                                              std::u16string* pictureFile = nullptr);

// The album art of the current entry (none: the playlist is empty) drawn into
// the art boxes. Returns false and changes nothing for an empty playlist; true
// when the boxes were drawn, and the caller then redraws them on screen
// (face::redraw::ArtBoxes). pictureFile as findAlbumArt's, when the boxes were drawn.
bool showAlbumArt(skin::Skin& skin, std::optional<std::u16string_view> currentEntry,
                  std::u16string* pictureFile = nullptr);

}  // namespace qv::art
