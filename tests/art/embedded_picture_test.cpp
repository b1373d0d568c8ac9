// Pictures inside media files: ID3v2 in its versions and encodings, FLAC
// picture blocks, Ogg Vorbis comments; the front cover chosen; and damaged
// tags whose lengths point beyond what the file holds.

#include "art/embedded_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_watch.h"
#include "art/base64.h"
#include "art_test_support.h"
#include "support/jpeg_builder.h"
#include "support/temp_folder.h"
#include "tag_builders.h"
#include "util/utf.h"

namespace qv::test {
namespace {

constexpr uint8_t kOther = 0;  // ID3v2 and FLAC picture type "other"
constexpr uint8_t kFront = 3;
// A fake MPEG frame header after the tag; the search never reads it.
const Bytes kAudio = {0xFF, 0xFB, 0x90, 0x04, 0, 0, 0, 0};

// The tag is followed by a few audio-like bytes, so the tag is never the whole file.
Bytes mp3With(const Bytes& tag) {
  Bytes f = tag;
  append(f, kAudio);
  return f;
}

class EmbeddedPicture : public ::testing::Test {
 protected:
  // Every call writes to the same path, so each case overwrites the file of the one before it.
  std::u16string put(const Bytes& file) {
    const std::string path = folder_.path() + "song";
    writeFile(path, file);
    return util::fromUtf8(path);
  }
  std::optional<Bytes> pictureIn(const Bytes& file) { return art::embeddedPicture(put(file)); }

  TempFolder folder_;
  // Different pictures, each with 0xFF bytes that unsynchronisation changes.
  const Bytes front_ = solidJpeg(8, 8, {200, 30, 30});
  // Two pictures of different colours, so a test can tell which one the search returned.
  const Bytes other_ = solidJpeg(8, 8, {30, 30, 200});
};

TEST_F(EmbeddedPicture, IsFoundInEveryKindOfTag) {
  const Bytes longDescription(70000, 'd');  // a comment over two Ogg pages
  Bytes padded = flacPictureBody(kFront, front_);
  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"ID3v2.3 APIC", mp3With(id3Tag(3, id3Frame(3, "APIC", apicBody(kFront, front_))))},
      {"ID3v2.3 APIC, UTF-16 description",
       mp3With(id3Tag(3, id3Frame(3, "APIC", apicBody(kFront, front_, 1))))},
      {"ID3v2.3 whole tag unsynchronised",
       mp3With(id3Tag(3, unsynchronised(id3Frame(3, "APIC", apicBody(kFront, front_))), 0x80))},
      {"ID3v2.3 extended header and a grouped frame",
       [&] {
         // The 0x40 tag flag below announces this extended header, which the search must step over
         // to reach the frames.
         Bytes body = bigEndian(6);  // extended header size, without itself
         append(body, Bytes(6, 0));
         append(body, id3Frame(3, "TIT2", Bytes{0, 'T'}));
         Bytes grouped{7};  // group id
         append(grouped, apicBody(kFront, front_));
         // The 0x20 flag marks the frame as grouped, so the group id byte that leads its body must
         // be skipped before the APIC fields begin.
         append(body, id3Frame(3, "APIC", grouped, 0x20));
         return mp3With(id3Tag(3, body, 0x40));
       }()},
      {"ID3v2.4 APIC unsynchronised, with a data length indicator",
       [&] {
         // Flags 0x03 set unsynchronisation and a data length indicator; the indicator is the
         // syncsafe length of the body before the 0xFF bytes were escaped.
         Bytes data = syncsafe(static_cast<uint32_t>(apicBody(kFront, front_).size()));
         append(data, unsynchronised(apicBody(kFront, front_)));
         return mp3With(id3Tag(4, id3Frame(4, "APIC", data, 0x03)));
       }()},
      {"ID3v2.4 with a footer, then FLAC",
       [&] {
         // The 0x10 flag announces a footer, so the 10-byte "3DI" block appended next must be
         // skipped before the FLAC stream that follows.
         Bytes tag = id3Tag(4, id3Frame(4, "TIT2", Bytes{0, 'T'}), 0x10);
         append(tag, Bytes{'3', 'D', 'I', 4, 0, 0x10});
         append(tag, Bytes(tag.begin() + 6, tag.begin() + 10));  // the footer repeats the size
         append(tag, flacFile({flacPictureBody(kFront, front_)}));
         return tag;
       }()},
      {"ID3v2.2 PIC", mp3With(id3Tag(2, id3Frame(2, "PIC", picBody(kFront, front_))))},
      {"FLAC PICTURE block", flacFile({flacPictureBody(kFront, front_)})},
      {"FLAC after an ID3v2 tag",
       [&] {
         Bytes f = id3Tag(3, id3Frame(3, "TIT2", Bytes{0, 'T'}));
         append(f, flacFile({flacPictureBody(kFront, front_)}));
         return f;
       }()},
      {"Ogg Vorbis comment over several pages, another stream's page between",
       [&] {
         // A FLAC picture block built by hand so that its description can be long: type, MIME
         // length and type, description length and text, 16 zero bytes for width, height, depth
         // and colours, then the picture's length and bytes.
         Bytes block = bigEndian(kFront);
         append(block, bigEndian(10));
         append(block, "image/jpeg");
         // A 70000-byte description alone exceeds 65025, the most one Ogg page body holds (255
         // segments of 255 bytes), so the comment must be joined across pages.
         append(block, bigEndian(static_cast<uint32_t>(longDescription.size())));
         append(block, longDescription);
         append(block, Bytes(16, 0));
         append(block, bigEndian(static_cast<uint32_t>(front_.size())));
         append(block, front_);
         // The key here is lowercase and elsewhere uppercase; both must be found.
         return oggVorbisFile(
             vorbisCommentPacket({"TITLE=x", "metadata_block_picture=" + base64(block)}));
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bytes> found = pictureIn(c.file);
    ASSERT_TRUE(found.has_value());
    // front_ holds 0xFF bytes, so byte-for-byte equality also shows that any unsynchronisation was
    // undone.
    EXPECT_EQ(*found, front_);
  }
}

TEST_F(EmbeddedPicture, PrefersTheFrontCoverElseTakesTheFirst) {
  const Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
  struct Case {
    const char* name;
    Bytes file;
    Bytes expected;
  };
  const std::vector<Case> cases = {
      {"ID3 front after another",
       mp3With(id3Tag(3,
                      [&] {
                        Bytes frames = id3Frame(3, "APIC", apicBody(kOther, other_));
                        append(frames, id3Frame(3, "APIC", apicBody(kFront, front_)));
                        return frames;
                      }())),
       front_},
      {"ID3 two others",
       mp3With(id3Tag(3,
                      [&] {
                        Bytes frames = id3Frame(3, "APIC", apicBody(kOther, other_));
                        // This second "other" frame carries the red picture, so getting other_
                        // back shows that the first frame is taken, not the one that merely looks
                        // like a cover.
                        append(frames, id3Frame(3, "APIC", apicBody(kOther, front_)));
                        return frames;
                      }())),
       other_},
      {"ID3 a GIF front cover is passed over",
       mp3With(id3Tag(3,
                      [&] {
                        // A front cover whose bytes begin with a GIF signature loses to a later
                        // "other" JPEG.
                        Bytes frames = id3Frame(3, "APIC", apicBody(kFront, gif));
                        append(frames, id3Frame(3, "APIC", apicBody(kOther, other_)));
                        return frames;
                      }())),
       other_},
      {"FLAC front after another",
       flacFile({flacPictureBody(kOther, other_), flacPictureBody(kFront, front_)}), front_},
      {"Ogg front after another",
       oggVorbisFile(vorbisCommentPacket(
           {"METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kOther, other_)),
            "METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kFront, front_))})),
       front_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Bytes> found = pictureIn(c.file);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, c.expected);
  }
}

TEST_F(EmbeddedPicture, TakesPngAsWellAsJpeg) {
  const Bytes png = solidPng(6, 5, {10, 200, 10});
  // A PNG in a FLAC picture block comes back unchanged as well.
  const std::optional<Bytes> found = pictureIn(flacFile({flacPictureBody(kFront, png)}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, png);
}

// Each file holds a length that points beyond its tag, block, packet or the
// file itself: no picture, and nothing near the claimed size allocated.
TEST_F(EmbeddedPicture, LengthsBeyondTheFileFindNothingAndAllocateLittle) {
  const Bytes apic = apicBody(kFront, front_);
  struct Case {
    const char* name;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"ID3 tag larger than the file",
       [&] {
         // Each size byte contributes 7 bits, so 0x7F7F7F7F declares 268435455 bytes, about 256
         // MiB, in a file of a few hundred.
         Bytes f{'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F};
         append(f, id3Frame(3, "APIC", apic));
         return f;
       }()},
      {"ID3 tag of a mebibyte in a small file",
       [&] {
         Bytes f{'I', 'D', '3', 3, 0, 0};
         append(f, syncsafe(1u << 20));
         append(f, id3Frame(3, "APIC", apic));
         return f;
       }()},
      {"ID3 tag size with a high bit",
       [&] {
         Bytes f = mp3With(id3Tag(3, id3Frame(3, "APIC", apic)));
         // Byte 6 is the first size byte; a set high bit breaks the syncsafe form.
         f[6] = 0x80;
         return f;
       }()},
      {"APIC frame larger than the tag",
       [&] {
         Bytes frame = id3Frame(3, "APIC", apic);
         // Byte 4 is the top byte of the four-byte frame size that follows the four-character ID.
         frame[4] = 0x7F;  // size 0x7F000000 and more
         return mp3With(id3Tag(3, frame));
       }()},
      {"ID3v2.4 frame size not syncsafe",
       [&] {
         Bytes frame = id3Frame(4, "APIC", apic);
         // Byte 7 is the last size byte of an ID3v2.4 frame, whose size must be syncsafe; its high
         // bit is set here.
         frame[7] |= 0x80;
         return mp3With(id3Tag(4, frame));
       }()},
      {"APIC description without its end",
       [&] {
         // Encoding 0, then the MIME type with its terminator, then the picture type, then a
         // description that runs to the frame's end without a terminator.
         Bytes body{0};
         append(body, std::string_view("image/jpeg\0", 11));
         body.push_back(kFront);
         append(body, Bytes(40, 'x'));
         return mp3With(id3Tag(3, id3Frame(3, "APIC", body)));
       }()},
      {"APIC MIME type without its end", mp3With(id3Tag(3, id3Frame(3, "APIC", Bytes{0, 'i'})))},
      {"ID3v2.4 data length indicator longer than the frame",
       mp3With(id3Tag(4, id3Frame(4, "APIC", Bytes{0, 0}, 0x01)))},
      {"ID3v2.3 extended header larger than the tag",
       [&] {
         Bytes body = bigEndian(0x7FFFFFF0);
         append(body, id3Frame(3, "APIC", apic));
         return mp3With(id3Tag(3, body, 0x40));
       }()},
      {"FLAC block longer than the file",
       [&] {
         Bytes f = flacFile({flacPictureBody(kFront, front_)});
         // The picture block's header sits after "fLaC" and the STREAMINFO block's 4-byte header
         // and 34-byte body, at offset 42; its bytes 1 to 3 are the 24-bit length, set here to
         // 0xFFFFFF.
         const size_t picture = 4 + 4 + 34;  // "fLaC", STREAMINFO
         f[picture + 1] = f[picture + 2] = f[picture + 3] = 0xFF;
         return f;
       }()},
      {"FLAC picture data longer than its block",
       [&] {
         Bytes body = flacPictureBody(kFront, front_);
         // The picture's four-byte length field comes just before its bytes at the end of the
         // block, and all four bytes become 0xFF.
         const size_t length = body.size() - front_.size() - 4;
         body[length] = body[length + 1] = body[length + 2] = body[length + 3] = 0xFF;
         return flacFile({body});
       }()},
      {"FLAC MIME length beyond its block",
       [&] {
         Bytes body = flacPictureBody(kFront, front_);
         // Byte 4 is the top byte of the MIME length, which follows the four-byte picture type.
         body[4] = 0xFF;
         return flacFile({body});
       }()},
      {"Ogg comment longer than its packet",
       [&] {
         Bytes packet = vorbisCommentPacket(
             {"METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kFront, front_))});
         // Vorbis lengths are little-endian, so setting the first and last of the four bytes makes
         // the first comment's length at least 0xFF0000FF.
         packet[7 + 4 + 4 + 4] = packet[7 + 4 + 4 + 4 + 3] = 0xFF;  // the first comment's length
         return oggVorbisFile(packet);
       }()},
      {"Ogg vendor longer than its packet",
       [&] {
         Bytes packet = vorbisCommentPacket(
             {"METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kFront, front_))});
         // Byte 10 is the top byte of the little-endian vendor length that follows the 7-byte
         // packet header.
         packet[7 + 3] = 0xFF;
         return oggVorbisFile(packet);
       }()},
      {"Ogg page body beyond the file",
       [&] {
         Bytes f = oggVorbisFile(vorbisCommentPacket(
             {"METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kFront, front_))}));
         // Dropping the last 100 bytes leaves the final page's segment table promising more body
         // than remains.
         f.resize(f.size() - 100);
         return f;
       }()},
      {"Ogg picture that is not base64",
       oggVorbisFile(vorbisCommentPacket(
           {"METADATA_BLOCK_PICTURE=%%%%" + base64(flacPictureBody(kFront, front_))}))},
      {"Ogg stream that is not Vorbis",
       [&] {
         Bytes f = oggVorbisFile(vorbisCommentPacket(
             {"METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kFront, front_))}));
         // Offset 28 is just past the 27-byte page header and a one-entry segment table; changing
         // the 'v' there means the stream's identification header no longer matches.
         f[28 + 1] = 'V';  // "\x01Vorbis"
         return f;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = put(c.file);
    AllocationWatch watch;
    EXPECT_EQ(art::embeddedPicture(path), std::nullopt);
    // Reading the whole file is allowed; nothing sized by a claimed length may be.
    EXPECT_LT(watch.largest(), c.file.size() + 4096);
  }
}

// A picture near the largest the search takes is held once: decoded from an
// Ogg comment's base64 as the pages come (31 MB of it), taken over from the
// ID3 tag or FLAC block it was read in, never copied out of them.
TEST_F(EmbeddedPicture, ALargePictureIsHeldOnlyOnce) {
  // 31 MB of base64 in the Ogg comment. A smaller picture shows a copy as
  // well in the others (and keeps the test quick).
  Bytes large = front_;
  // 23 MiB of picture becomes about 31 MiB of base64, 4 bytes for every 3.
  large.resize(23u << 20, 0x55);
  Bytes smaller = front_;
  // At 8 MiB, a second copy would add 8 MiB to the peak, far above the 1 MiB slack allowed below.
  smaller.resize(8u << 20, 0x55);
  struct Case {
    const char* name;
    Bytes file;
    const Bytes& picture;
  };
  const Case cases[] = {
      {"Ogg Vorbis comment",
       oggVorbisFile(vorbisCommentPacket(
           {"METADATA_BLOCK_PICTURE=" + base64(flacPictureBody(kFront, large))})),
       large},
      {"FLAC PICTURE block", flacFile({flacPictureBody(kFront, smaller)}), smaller},
      {"ID3v2.3 APIC", mp3With(id3Tag(3, id3Frame(3, "APIC", apicBody(kFront, smaller)))), smaller},
      {"ID3v2.4 APIC unsynchronised",
       [&] {
         Bytes data = syncsafe(static_cast<uint32_t>(apicBody(kFront, smaller).size()));
         append(data, unsynchronised(apicBody(kFront, smaller)));
         return mp3With(id3Tag(4, id3Frame(4, "APIC", data, 0x03)));
       }(),
       smaller},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = put(c.file);
    std::optional<Bytes> found;
    size_t held = 0;
    {
      AllocationWatch watch;
      found = art::embeddedPicture(path);
      // Read before the watch ends; the returned picture was allocated while the watch was alive,
      // so it counts toward the peak.
      held = watch.peakHeld();
    }
    ASSERT_TRUE(found);
    // Compared inside EXPECT_TRUE, so a failure prints no megabyte vectors.
    EXPECT_TRUE(*found == c.picture);
    // The picture, plus pages and frame headers.
    EXPECT_LT(held, c.picture.size() + (1u << 20)) << "held at most " << (held >> 20) << " MB";
  }
}

TEST(Base64, DecodesTheStandardAlphabetAndRefusesTheRest) {
  struct Case {
    std::string text;
    bool ok;
    Bytes expected;
  };
  // The cases cover a length not a multiple of four, data after padding, three padding characters,
  // padding before more groups, and a space. '+' is 62 and '/' is 63, so "+/+/" gives the bits
  // 111110 111111 111110 111111, which regroup into 0xFB 0xFF 0xBF.
  const std::vector<Case> cases = {
      {"", true, {}},
      {"TWFu", true, {'M', 'a', 'n'}},
      {"TWE=", true, {'M', 'a'}},
      {"TQ==", true, {'M'}},
      {"+/+/", true, {0xFB, 0xFF, 0xBF}},
      {"TWF", false, {}},
      {"TQ=a", false, {}},
      {"T===", false, {}},
      {"TQ==TWFu", false, {}},
      {"TW u", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> out;
    EXPECT_EQ(art::decodeBase64(c.text, out), c.ok);
    // What the output holds after a refusal is not checked.
    if (c.ok) {
      EXPECT_EQ(out, c.expected);
    }
  }
}

}  // namespace
}  // namespace qv::test
