/*
 * Runs the ID3v2, FLAC and Ogg readers in turn on one opened file, sharing one PictureChoice; each
 * later reader runs only while no front cover has been kept.
 */
#include "art/embedded_picture.h"

#include "art/file_bytes.h"
#include "art/flac_picture.h"
#include "art/id3_picture.h"
#include "art/ogg_picture.h"
#include "art/picture_choice.h"

namespace qv::art {

std::optional<std::vector<uint8_t>> embeddedPicture(std::u16string_view mediaPath) {
  FileBytes file(mediaPath);
  PictureChoice choice;
  findId3Pictures(file, kMaxEmbeddedBytes, choice);
  if (!choice.settled()) findFlacPictures(file, kMaxEmbeddedBytes, choice);
  if (!choice.settled()) findOggPictures(file, kMaxEmbeddedBytes, choice);
  return choice.take();
}

}  // namespace qv::art
