#include "art/ogg_picture.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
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

// The comment header as its bytes arrive, page by page: "\x03vorbis", u32
// vendor length, vendor, u32 comment count, then each comment as u32 length
// and "KEY=value"; all little-endian. A picture comment's base64 is decoded
// straight into the block offered to the choice, so neither the packet nor
// the comment is ever held whole.
class CommentReader {
 public:
  CommentReader(uint64_t maxValueBytes, PictureChoice& choice)
      : maxValueBytes_(maxValueBytes), choice_(choice) {}

  // The packet's next bytes; false once nothing more is wanted.
  bool feed(std::span<const uint8_t> bytes) {
    while (step_ != Step::Done) {
      if (bytes.empty()) return true;
      bytes = bytes.subspan(consume(bytes));
    }
    return false;
  }

 private:
  enum class Step { Magic, VendorLength, Vendor, Count, Length, Key, Picture, Skip, Done };

  // Bytes of the field being gathered (the magic, a u32, a comment's key).
  size_t gather(std::span<const uint8_t> bytes, size_t want) {
    const size_t n = std::min(bytes.size(), want - field_.size());
    field_.insert(field_.end(), bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
    return n;
  }

  void nextComment() {
    field_.clear();
    step_ = comments_-- > 0 && !choice_.settled() ? Step::Length : Step::Done;
  }

  // Takes what the present step needs from bytes; the count taken.
  size_t consume(std::span<const uint8_t> bytes) {
    switch (step_) {
      case Step::Magic: {
        const size_t n = gather(bytes, kVorbisComments.size());
        if (field_.size() == kVorbisComments.size()) {
          step_ = startsWith(field_, kVorbisComments) ? Step::VendorLength : Step::Done;
          field_.clear();
        }
        return n;
      }
      case Step::VendorLength:
      case Step::Count:
      case Step::Length: {
        const size_t n = gather(bytes, 4);
        if (field_.size() < 4) return n;
        const uint32_t value = util::loadU32(field_.data());
        field_.clear();
        if (step_ == Step::VendorLength) {
          left_ = value;
          step_ = Step::Vendor;
        } else if (step_ == Step::Count) {
          comments_ = value;
          nextComment();
        } else {
          left_ = value;
          keyBytes_ = static_cast<size_t>(std::min<uint64_t>(value, kPictureKey.size()));
          step_ = Step::Key;
        }
        return n;
      }
      case Step::Vendor:
      case Step::Skip: {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), left_));
        left_ -= n;
        if (left_ == 0) {
          if (step_ == Step::Vendor) {
            step_ = Step::Count;
          } else {
            nextComment();
          }
        }
        return n;
      }
      case Step::Key: {
        const size_t n = gather(bytes, keyBytes_);
        left_ -= n;
        if (field_.size() == keyBytes_) startValue();
        return n;
      }
      case Step::Picture: {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes.size(), left_));
        left_ -= n;
        if (!decoder_->feed(std::string_view(reinterpret_cast<const char*>(bytes.data()), n))) {
          step_ = Step::Skip;  // not base64: passed over
          decoder_.reset();
          if (left_ == 0) nextComment();
          return n;
        }
        if (left_ == 0) {
          if (decoder_->finish()) offerFlacPicture(block_, choice_);
          decoder_.reset();
          nextComment();
        }
        return n;
      }
      case Step::Done:
        break;
    }
    return bytes.size();
  }

  // The key is read (or the comment is shorter than a picture's key): a
  // picture's value is decoded, anything else skipped.
  void startValue() {
    const bool picture =
        field_.size() == kPictureKey.size() &&
        std::equal(field_.begin(), field_.end(), kPictureKey.begin(), [](uint8_t a, char b) {
          return util::toLowerAscii(static_cast<char>(a)) == util::toLowerAscii(b);
        });
    field_.clear();
    if (!picture || left_ > maxValueBytes_ || left_ % 4 != 0) {
      step_ = Step::Skip;
      if (left_ == 0) nextComment();
      return;
    }
    // A block the choice holds stays with it; the next picture gets its own.
    if (!block_ || choice_.holds(block_)) block_ = std::make_shared<std::vector<uint8_t>>();
    block_->clear();
    block_->reserve(static_cast<size_t>(left_ / 4 * 3));
    decoder_.emplace(*block_);
    step_ = Step::Picture;
    if (left_ == 0) {
      decoder_.reset();
      nextComment();
    }
  }

  const uint64_t maxValueBytes_;
  PictureChoice& choice_;
  Step step_ = Step::Magic;
  std::vector<uint8_t> field_;
  uint64_t left_ = 0;      // bytes left of the vendor or the present comment
  size_t keyBytes_ = 0;    // of the present comment's start, compared with the key
  uint32_t comments_ = 0;  // comments not yet begun
  SharedBlock block_;
  std::optional<Base64Decoder> decoder_;
};

// Follows the first stream's packets through its pages' segments: the
// identification header, then the comment header, which ends the search.
class HeaderPackets {
 public:
  HeaderPackets(uint64_t maxPacketBytes, PictureChoice& choice)
      : maxPacketBytes_(maxPacketBytes), comments_(maxPacketBytes, choice) {}

  // The segment sizes and body of the stream's next page; false once the
  // search is over (comments read, another codec, a packet too large).
  bool addPage(std::span<const uint8_t> segments, std::span<const uint8_t> body) {
    size_t offset = 0;
    for (uint8_t s : segments) {
      const std::span<const uint8_t> piece = body.subspan(offset, s);
      offset += s;
      packetBytes_ += s;
      if (packetBytes_ > maxPacketBytes_) return false;
      if (identified_) {
        if (!comments_.feed(piece)) return false;
      } else {
        const size_t n = std::min(piece.size(), kVorbisIdentification.size() - start_.size());
        start_.insert(start_.end(), piece.begin(), piece.begin() + static_cast<ptrdiff_t>(n));
      }
      if (s == 255) continue;         // the packet goes on
      if (identified_) return false;  // the comment packet ended
      if (!startsWith(start_, kVorbisIdentification)) return false;
      identified_ = true;
      packetBytes_ = 0;
    }
    return true;
  }

 private:
  uint64_t maxPacketBytes_;
  CommentReader comments_;
  std::vector<uint8_t> start_;  // the identification packet's first bytes
  uint64_t packetBytes_ = 0;
  bool identified_ = false;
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
