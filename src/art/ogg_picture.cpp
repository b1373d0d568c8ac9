#include "art/ogg_picture.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>
#include <vector>

#include "art/base64.h"
#include "art/flac_picture.h"
#include "util/little_endian.h"
#include "util/text.h"

namespace qv::art {

namespace {

constexpr size_t kPageHeaderBytes = 27;
constexpr size_t kMaxPageBodyBytes = 255 * 255;
constexpr std::string_view kVorbisIdentification = "\x01vorbis";
constexpr std::string_view kVorbisComments = "\x03vorbis";
constexpr std::string_view kPictureKey = "METADATA_BLOCK_PICTURE=";

bool startsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
  return bytes.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

bool keyIsPicture(std::string_view comment) {
  if (comment.size() < kPictureKey.size()) return false;
  for (size_t i = 0; i < kPictureKey.size(); ++i)
    if (util::toLowerAscii(comment[i]) != util::toLowerAscii(kPictureKey[i])) return false;
  return true;
}

// "\x03vorbis", u32 vendor length, vendor, u32 comment count, then each
// comment as u32 length and "KEY=value"; all little-endian.
void offerCommentPictures(std::span<const uint8_t> packet, PictureChoice& choice) {
  if (!startsWith(packet, kVorbisComments)) return;
  util::ByteReader reader(packet.subspan(kVorbisComments.size()));
  const size_t base = kVorbisComments.size();
  uint32_t vendorLength = 0, count = 0;
  if (!reader.readU32(vendorLength) || !reader.skip(vendorLength) || !reader.readU32(count)) return;
  std::vector<uint8_t> block;
  for (uint32_t i = 0; i < count && !choice.settled(); ++i) {
    uint32_t length = 0;
    if (!reader.readU32(length)) return;
    const size_t start = base + reader.position();
    if (!reader.skip(length)) return;
    const std::string_view comment(reinterpret_cast<const char*>(packet.data() + start), length);
    if (keyIsPicture(comment) && decodeBase64(comment.substr(kPictureKey.size()), block))
      offerFlacPicture(block, choice);
  }
}

// Joins the first stream's packets from its pages' segments: the
// identification header, then the comment header, which ends the search.
class HeaderPackets {
 public:
  HeaderPackets(uint64_t maxPacketBytes, PictureChoice& choice)
      : maxPacketBytes_(maxPacketBytes), choice_(choice) {}

  // The segment sizes and body of the stream's next page; false once the
  // search is over (comments read, another codec, a packet too large).
  bool addPage(std::span<const uint8_t> segments, std::span<const uint8_t> body) {
    size_t offset = 0;
    for (uint8_t s : segments) {
      if (packet_.size() + s > maxPacketBytes_) return false;
      packet_.insert(packet_.end(), body.begin() + offset, body.begin() + offset + s);
      offset += s;
      if (s == 255) continue;  // the packet goes on
      if (packets_ == 0 && !startsWith(packet_, kVorbisIdentification)) return false;
      if (packets_ == 1) {
        offerCommentPictures(packet_, choice_);
        return false;
      }
      ++packets_;
      packet_.clear();
    }
    return true;
  }

 private:
  uint64_t maxPacketBytes_;
  PictureChoice& choice_;
  std::vector<uint8_t> packet_;
  int packets_ = 0;
};

}  // namespace

void findOggPictures(FileBytes& file, uint64_t maxPacketBytes, PictureChoice& choice) {
  std::array<uint8_t, kPageHeaderBytes> header{};
  std::array<uint8_t, 255> lacing{};
  std::vector<uint8_t> body;
  HeaderPackets packets(maxPacketBytes, choice);
  bool haveSerial = false;
  uint32_t serial = 0;
  uint64_t at = 0;
  for (int page = 0; page < kMaxOggPages && at < maxPacketBytes + kOggSlackBytes; ++page) {
    if (!file.read(at, header) || !startsWith(header, "OggS") || header[4] != 0) return;
    const std::span<uint8_t> segments = std::span(lacing).first(header[26]);
    if (!file.read(at + kPageHeaderBytes, segments)) return;
    size_t bodyBytes = 0;
    for (uint8_t s : segments) bodyBytes += s;
    const uint64_t bodyAt = at + kPageHeaderBytes + segments.size();
    at = bodyAt + bodyBytes;
    const uint32_t pageSerial = util::loadU32(header.data() + 14);
    if (!haveSerial) {
      haveSerial = true;
      serial = pageSerial;
    }
    if (pageSerial != serial) continue;  // another stream's page
    if (!file.readBlock(bodyAt, bodyBytes, kMaxPageBodyBytes, body)) return;
    if (!packets.addPage(segments, body)) return;
  }
}

}  // namespace qv::art
