/*
 * Walks a FLAC file's metadata blocks, starting after any ID3v2 tag, and parses each PICTURE block
 * body to offer its image to a shared PictureChoice. One buffer is reused until the choice keeps
 * it, and then a fresh one is made, so a kept picture's bytes are never overwritten. The walk
 * stops at the last-block flag, a failed header read, a settled choice or kMaxFlacBlocks headers.
 */
#include "art/flac_picture.h"

#include <array>
#include <vector>

#include "art/big_endian_reader.h"
#include "art/id3_picture.h"

namespace qv::art {

namespace {

constexpr std::array<uint8_t, 4> kFlacMarker = {'f', 'L', 'a', 'C'};
constexpr uint8_t kLastBlockFlag = 0x80;
constexpr uint8_t kPictureBlock = 6;

}  // namespace

bool offerFlacPicture(const SharedBlock& block, PictureChoice& choice) {
  BigEndianReader reader(*block);
  uint32_t type = 0, mimeLength = 0, descriptionLength = 0, dataLength = 0;
  std::span<const uint8_t> data;
  // The chain stops at the first field that fails. The 4 * 4 skip passes over width, height, depth
  // and colour count.
  const bool fits = reader.readU32(type) && reader.readU32(mimeLength) && reader.skip(mimeLength) &&
                    reader.readU32(descriptionLength) && reader.skip(descriptionLength) &&
                    reader.skip(4 * 4) && reader.readU32(dataLength) &&
                    reader.take(dataLength, data);
  if (!fits) return false;
  choice.offer(type, block, data);
  return true;
}

void findFlacPictures(FileBytes& file, uint64_t maxBlockBytes, PictureChoice& choice) {
  uint64_t at = id3TagLength(file);
  std::array<uint8_t, 4> header{};
  if (!file.read(at, header) || header != kFlacMarker) return;
  at += header.size();
  SharedBlock block = std::make_shared<std::vector<uint8_t>>();
  for (int i = 0; i < kMaxFlacBlocks && !choice.settled(); ++i) {
    // Without this, readBlock would overwrite the bytes the kept picture's span points into.
    if (choice.holds(block)) block = std::make_shared<std::vector<uint8_t>>();
    if (!file.read(at, header)) return;
    // The last three header bytes are a 24-bit big-endian length; for example, 00 01 02 gives 258.
    const uint32_t length = (uint32_t{header[1]} << 16) | (uint32_t{header[2]} << 8) | header[3];
    at += header.size();
    // The low seven bits are the block type. A picture block that is too large or runs past the
    // file is skipped, but at still advances by length, so the next header is found.
    if ((header[0] & 0x7F) == kPictureBlock && file.readBlock(at, length, maxBlockBytes, *block))
      offerFlacPicture(block, choice);
    at += length;
    if (header[0] & kLastBlockFlag) return;
  }
}

}  // namespace qv::art
