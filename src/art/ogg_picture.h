#pragma once
// Pictures in an Ogg Vorbis file's comment header (the second packet of the
// file's first stream): METADATA_BLOCK_PICTURE comments, each a FLAC PICTURE
// block in base64.
//
// Thread: one thread at a time.

#include <cstdint>

#include "art/file_bytes.h"
#include "art/picture_choice.h"

namespace qv::art {

// Pages read in beyond the comment packet's own bytes (other streams'
// pages, page headers) before the search gives up, and the most pages read
// (encoders put a large comment packet on pages of 4 to 64 KiB).
inline constexpr uint64_t kOggSlackBytes = 1u << 20;
inline constexpr int kMaxOggPages = 16384;

// Offers the comment header's pictures to choice. A comment packet larger
// than maxPacketBytes is passed over, and no page is read beyond
// maxPacketBytes + kOggSlackBytes into the file or after kMaxOggPages pages.
void findOggPictures(FileBytes& file, uint64_t maxPacketBytes, PictureChoice& choice);

}  // namespace qv::art
