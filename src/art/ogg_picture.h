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
// pages, page headers) before the search gives up.
inline constexpr uint64_t kOggSlackBytes = 1u << 20;

// Offers the comment header's pictures to choice. A comment packet larger
// than maxPacketBytes is passed over, and no page is read beyond
// maxPacketBytes + kOggSlackBytes into the file.
void findOggPictures(FileBytes& file, uint64_t maxPacketBytes, PictureChoice& choice);

}  // namespace qv::art
