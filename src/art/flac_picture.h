#pragma once
// Pictures in FLAC's PICTURE metadata blocks, which Ogg Vorbis comments also
// carry (base64 in METADATA_BLOCK_PICTURE).
//
// Thread: one thread at a time.

#include <cstdint>
#include <span>

#include "art/file_bytes.h"
#include "art/picture_choice.h"

namespace qv::art {

// The body of a PICTURE block, all fields big-endian: u32 picture type, u32
// MIME length, MIME, u32 description length, description, u32 width,
// height, depth and colour count, u32 data length, data. Offers the data to
// choice, which may keep the block; false when a length does not fit in it.
bool offerFlacPicture(const SharedBlock& block, PictureChoice& choice);

// The PICTURE blocks of a FLAC file ("fLaC", possibly after an ID3v2 tag).
// Blocks larger than maxBlockBytes are passed over; at most kMaxFlacBlocks
// block headers are read.
inline constexpr int kMaxFlacBlocks = 4096;
void findFlacPictures(FileBytes& file, uint64_t maxBlockBytes, PictureChoice& choice);

}  // namespace qv::art
