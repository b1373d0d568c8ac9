#pragma once
// Pictures in the ID3v2 tag at the start of a file (MP3, and some FLAC
// files): APIC frames of versions 2.3 and 2.4, PIC frames of 2.2.
//
// Thread: one thread at a time.

#include <cstdint>

#include "art/file_bytes.h"
#include "art/picture_choice.h"

namespace qv::art {

// The bytes the ID3v2 tag at the start of the file takes (header, body and a
// 2.4 footer); 0 when there is none.
uint64_t id3TagLength(FileBytes& file);

// Offers the tag's pictures to choice. A tag larger than maxTagBytes, or one
// that claims more bytes than the file holds, is passed over whole; frames
// that are compressed or encrypted are passed over.
void findId3Pictures(FileBytes& file, uint64_t maxTagBytes, PictureChoice& choice);

}  // namespace qv::art
