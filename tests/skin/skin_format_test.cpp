// The .sk2 reader against well-formed and malformed bytes (run under ASan:
// a read past the data or an allocation driven by a count shows here).

#include "skin/skin_format.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "skin/skin_builders.h"
#include "skin/skin_model.h"
#include "util/little_endian.h"

namespace qv::skin {
namespace {

using test::smallSkinBytes;
using test::smallSkinFile;

// The 3 x 2 picture checks the stored pixel layout by hand. Then the whole small skin goes through
// write, parse and write again, which must give the same SkinFile and the same bytes.
TEST(SkinFormat, WritesTheStoredLayoutAndReadsItBack) {
  // A 3 x 2 picture: rows of 6 bytes padded to 8, bottom row first.
  const SkinFileBitmap picture = encodePicture(3, 2, std::vector<uint16_t>{1, 2, 3, 4, 5, 6});
  // Each 5-5-5 pixel is stored low byte first, so pixel 4 becomes 4, 0. The two zero bytes after
  // each row of three pixels bring that row from 6 to 8 bytes.
  const std::vector<uint8_t> expected = {4, 0, 5, 0, 6, 0, 0, 0, 1, 0, 2, 0, 3, 0, 0, 0};
  EXPECT_EQ(picture.data, expected);
  // Decoding drops the padding and puts the rows back top first, giving the pixels in the order
  // they were encoded.
  EXPECT_EQ(decodePicture(picture), (std::vector<uint16_t>{1, 2, 3, 4, 5, 6}));

  const std::vector<uint8_t> bytes = smallSkinBytes();
  ASSERT_GE(bytes.size(), 9u);
  // The first nine bytes are version 2000 as a little-endian 32-bit value (0x07D0), then the
  // background's present flag 1, then width 40 and height 30 as 16-bit values.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
            (std::vector<uint8_t>{0xD0, 0x07, 0, 0, 1, 40, 0, 30, 0}));

  SkinFile parsed;
  // keepUnusedPictures keeps every picture, so the parsed file can equal the built one field for
  // field. The default drops pictures of kinds the player does not draw, as the next test shows.
  ASSERT_EQ(parseSkinFile(bytes, parsed, {.keepUnusedPictures = true}), SkinParseResult::Ok);
  EXPECT_FALSE(parsed.truncated);
  EXPECT_EQ(parsed, smallSkinFile());
  // Writing the parsed file back gives the same bytes, so nothing that was read is lost.
  EXPECT_EQ(writeSkinFile(parsed), bytes);
}

// Details that do not change drawing must all survive a parse and a rewrite unchanged: a present
// flag other than 1, data bytes past the rows, bit 15, an unknown kind and bytes after the icons.
TEST(SkinFormat, KeepsWhatTheWriterNeedsForAByteIdenticalFile) {
  SkinFile file = smallSkinFile();
  file.background.presentFlag = 7;                   // any non-zero flag means present
  file.elements[0].bitmaps[1].data.push_back(0xAB);  // D longer than the rows
  file.elements[0].bitmaps[2].data[1] |= 0x80;       // bit 15 set
  // Kind 9 is outside the five known kinds; it carries one present and one absent picture and two
  // parameters.
  file.elements.push_back({9, {test::solidPicture(2, 2, 1), test::absentPicture()}, {1, 2}});
  file.trailing = {1, 2, 3};
  const std::vector<uint8_t> bytes = writeSkinFile(file);

  SkinFile parsed;
  ASSERT_EQ(parseSkinFile(bytes, parsed, {.keepUnusedPictures = true}), SkinParseResult::Ok);
  EXPECT_EQ(parsed, file);
  EXPECT_EQ(writeSkinFile(parsed), bytes);

  // The player keeps no pictures of kinds it does not draw.
  SkinFile forPlayer;
  // With default options the kind 9 element loses its pictures but keeps its parameters, and the
  // icons are kept as written.
  ASSERT_EQ(parseSkinFile(bytes, forPlayer), SkinParseResult::Ok);
  EXPECT_TRUE(forPlayer.elements.back().bitmaps.empty());
  EXPECT_EQ(forPlayer.elements.back().params, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(forPlayer.icons, file.icons);
}

// Byte-level writer for files the skin compiler would never make.
struct RawSkin {
  // Collects the bytes. Its 32-bit writes are little-endian, which is why u32(2000) reads back as
  // version 2000 in the cases below.
  util::ByteWriter out;
  // Each helper returns *this, so a whole file can be written as one chain of calls.
  RawSkin& u8(uint8_t v) {
    out.writeBytes(std::span<const uint8_t>(&v, 1));
    return *this;
  }
  RawSkin& u16(uint16_t v) {
    out.writeU16(v);
    return *this;
  }
  RawSkin& u32(uint32_t v) {
    out.writeU32(v);
    return *this;
  }
  RawSkin& zeros(size_t n) {
    for (size_t i = 0; i < n; ++i) u8(0);
    return *this;
  }
  // A present picture header with D bytes of data following (all 0x11).
  RawSkin& picture(uint16_t w, uint16_t h, uint32_t d, size_t dataPresent) {
    // The flag byte is always 1 here. dataPresent may be less than d, which makes a file that ends
    // inside the picture's data.
    u8(1).u16(w).u16(h).u32(d);
    for (size_t i = 0; i < dataPresent; ++i) u8(0x11);
    return *this;
  }
  // Version and an 8 x 6 background (16-byte rows).
  static RawSkin withFace() {
    RawSkin raw;
    // D is 96 bytes: 8 pixels of 2 bytes make 16-byte rows, times 6 rows. So the face is whole,
    // and the next bytes start the element list.
    raw.u32(2000).picture(8, 6, 96, 96);
    return raw;
  }
  // Empty element list, tables and icons.
  RawSkin& emptyTail() { return u16(0).u16(0).u16(0).u16(0).u16(0); }
  std::vector<uint8_t> bytes() const { return out.bytes(); }
};

// One hand-made file: its bytes, the result the parser must give, whether the Skin built from it
// has a face, and any further checks on the parsed file and the Skin.
struct MalformedCase {
  std::string name;
  std::vector<uint8_t> bytes;
  SkinParseResult result;
  bool hasFace;
  std::function<void(const SkinFile&, const Skin&)> check;
};

// Each case gives the reader a file that is cut short, declares more than it holds, or breaks a
// rule of the layout. Every case except the three version cases must still parse Ok.
std::vector<MalformedCase> malformedCases() {
  std::vector<MalformedCase> cases;
  const auto add = [&](std::string name, std::vector<uint8_t> bytes, SkinParseResult result,
                       bool hasFace, std::function<void(const SkinFile&, const Skin&)> check) {
    cases.push_back({std::move(name), std::move(bytes), result, hasFace, std::move(check)});
  };
  const auto none = [](const SkinFile&, const Skin&) {};
  const auto ok = SkinParseResult::Ok;

  // Fewer than four bytes cannot hold the version, so the file is refused just like a wrong
  // version.
  add("empty file", {}, SkinParseResult::BadVersion, false, none);
  add("three bytes of version", {0xD0, 0x07, 0}, SkinParseResult::BadVersion, false, none);
  add("version 1999", RawSkin().u32(1999).bytes(), SkinParseResult::BadVersion, false, none);
  // A version alone is accepted and marked truncated at offset 4, just past the version, where the
  // background flag should be.
  add("version 2000 and nothing else", RawSkin().u32(2000).bytes(), ok, false,
      [](const SkinFile& f, const Skin&) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(f.truncatedAt, 4u);
      });
  // Flag 0 leaves the background absent, so the Skin has no face.
  add("absent background", RawSkin().u32(2000).u8(0).emptyTail().bytes(), ok, false, none);
  add(
      "background data shorter than its rows",
      [] {
        RawSkin raw;
        // D of 95 is one byte short of 6 rows of 16 bytes. All 95 bytes are present, so the file
        // is not truncated, but the picture cannot serve as a face.
        raw.u32(2000).picture(8, 6, 95, 95).emptyTail();
        return raw.bytes();
      }(),
      ok, false, [](const SkinFile& f, const Skin&) { EXPECT_FALSE(f.truncated); });
  add("background of zero width", RawSkin().u32(2000).picture(0, 6, 0, 0).emptyTail().bytes(), ok,
      false, none);
  add(
      "background data longer than its rows",
      [] {
        RawSkin raw;
        // D of 100 leaves 4 bytes past the rows, which the reader must step over. Then comes one
        // element: kind 4, no pictures, and 5 parameters in the 20 zero bytes, read as an art box.
        raw.u32(2000).picture(8, 6, 100, 100).u16(1).u16(4).u16(0).u16(5);
        raw.zeros(20).emptyTail();
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_FALSE(f.truncated);
        EXPECT_EQ(s.faceWidth(), 8);
        ASSERT_EQ(s.elementCount(), 1u);
        EXPECT_EQ(s.element(0).kind(), ElementKind::ArtBox);
      });
  add(
      "huge picture size with a few bytes of data",
      [] {
        RawSkin raw = RawSkin::withFace();
        // This is element count 1, kind 0, and one picture of 65535 x 65535 with only 16 bytes of
        // data. Its rows would need billions of bytes, so the picture must be left unloaded with
        // width 0.
        raw.u16(1).u16(0).u16(1).picture(65535, 65535, 16, 16).u16(5).zeros(20).emptyTail();
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile&, const Skin& s) {
        ASSERT_EQ(s.elementCount(), 1u);
        EXPECT_FALSE(s.element(0).bitmap(0).loaded);
        EXPECT_EQ(s.element(0).bitmap(0).width, 0);
      });
  add(
      "picture length beyond the end of the file",
      [] {
        RawSkin raw = RawSkin::withFace();
        // D claims 0xFFFFFFFF bytes but only 10 follow. The picture keeps those 10 bytes, reading
        // stops there, and the element has no parameters, so it is Ignored.
        raw.u16(1).u16(0).u16(1).picture(8, 2, 0xFFFFFFFF, 10);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_TRUE(f.truncated);
        ASSERT_EQ(f.elements.size(), 1u);
        ASSERT_EQ(f.elements[0].bitmaps.size(), 1u);
        EXPECT_EQ(f.elements[0].bitmaps[0].data.size(), 10u);
        EXPECT_FALSE(s.element(0).bitmap(0).loaded);
        EXPECT_EQ(s.element(0).kind(), ElementKind::Ignored);  // no parameters
      });
  add(
      "huge element count",
      [] {
        RawSkin raw = RawSkin::withFace();
        // The count says 65535 elements but only one follows: kind 4, no pictures, 5 zero
        // parameters. The file ends there, so no colours or icons are read.
        raw.u16(65535).u16(4).u16(0).u16(5).zeros(20);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(f.elements.size(), 1u);
        EXPECT_EQ(s.element(0).kind(), ElementKind::ArtBox);
        EXPECT_EQ(s.listColourCount(), 0u);
        EXPECT_EQ(s.iconCount(), 0u);
      });
  add(
      "huge picture count",
      [] {
        RawSkin raw = RawSkin::withFace();
        // Element kind 0 declares 65535 pictures. Two absent flags follow and the file ends, so
        // the element keeps two pictures and, with no parameters, is Ignored.
        raw.u16(1).u16(0).u16(65535).u8(0).u8(0);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(f.elements.at(0).bitmaps.size(), 2u);
        EXPECT_EQ(s.element(0).kind(), ElementKind::Ignored);
      });
  add(
      "huge parameter count",
      [] {
        RawSkin raw = RawSkin::withFace();
        // A kind 1 element declares 65535 parameters, but only 1, 2 and 3 are there; those three
        // are kept.
        raw.u16(1).u16(1).u16(0).u16(65535).u32(1).u32(2).u32(3);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin&) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(f.elements.at(0).params, (std::vector<int32_t>{1, 2, 3}));
      });
  add(
      "huge icon count",
      [] {
        RawSkin raw = RawSkin::withFace();
        // No elements, colours or metrics, then icon size 16 and a count of 65535 icons. Only one
        // present 1 x 1 picture and one absent one are written.
        raw.u16(0).u16(0).u16(0).u16(16).u16(65535).picture(1, 1, 4, 4).u8(0);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(s.iconCount(), 2u);
        EXPECT_NE(s.icon(0), nullptr);
        EXPECT_EQ(s.icon(1), nullptr);
        EXPECT_EQ(s.icon(2), nullptr);
      });
  add(
      "parameter cut in half",
      [] {
        RawSkin raw = RawSkin::withFace();
        // Only 18 of the 20 bytes for 5 parameters are here. The fifth parameter is half there and
        // is dropped, leaving 4, too few for an art box.
        raw.u16(1).u16(4).u16(0).u16(5).zeros(18);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(f.elements.at(0).params.size(), 4u);
        EXPECT_EQ(s.element(0).kind(), ElementKind::Ignored);
      });
  add(
      "short colour and metric tables",
      [] {
        RawSkin raw = RawSkin::withFace();
        // Three colours, no metrics, icon size 8, no icons. The file is whole, and the Skin falls
        // back to the default tables wherever the file has no entry.
        raw.u16(0).u16(3).u32(0x10).u32(0x20).u32(0x30).u16(0).u16(8).u16(0);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_FALSE(f.truncated);
        EXPECT_EQ(s.listColour(2), 0x30u);
        EXPECT_EQ(s.listColour(4), kDefaultListColours[4]);
        // Index 10 gives 0 rather than a default value.
        EXPECT_EQ(s.listColour(10), 0u);
        EXPECT_EQ(s.listMetric(3), kDefaultListMetrics[3]);
        EXPECT_EQ(s.iconSize(), 8);
      });
  add(
      "file cut inside the colour table",
      [] {
        RawSkin raw = RawSkin::withFace();
        // Ten colours are declared, but only one is whole and half of the next follows. Only one
        // is kept, and the icon size after the table is never reached, so it stays 0.
        raw.u16(0).u16(10).u32(0x10).u16(0x20);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin& s) {
        EXPECT_TRUE(f.truncated);
        EXPECT_EQ(s.listColourCount(), 1u);
        EXPECT_EQ(s.listColour(1), kDefaultListColours[1]);
        EXPECT_EQ(s.iconSize(), 0);
      });
  add(
      "trailing bytes after the icons",
      [] {
        RawSkin raw = RawSkin::withFace();
        // Four bytes after the empty tail are kept as trailing data and do not count as a cut.
        raw.emptyTail().u32(0xDEADBEEF);
        return raw.bytes();
      }(),
      ok, true,
      [](const SkinFile& f, const Skin&) {
        EXPECT_FALSE(f.truncated);
        EXPECT_EQ(f.trailing.size(), 4u);
      });
  return cases;
}

TEST(SkinFormat, MalformedFilesReadSafely) {
  for (const MalformedCase& c : malformedCases()) {
    SCOPED_TRACE(c.name);
    SkinFile file;
    file.iconSize = 77;  // untouched on BadVersion
    const SkinParseResult result = parseSkinFile(c.bytes, file);
    ASSERT_EQ(result, c.result);
    if (result != SkinParseResult::Ok) {
      EXPECT_EQ(file.iconSize, 77);
      continue;
    }
    const Skin skin(file);
    EXPECT_EQ(skin.hasFace(), c.hasFace);
    c.check(file, skin);
    SkinFile again;  // whatever was read writes back to a readable file
    EXPECT_EQ(parseSkinFile(writeSkinFile(file), again), SkinParseResult::Ok);
  }
}

// Each cut keeps the records that came before it, whole.
TEST(SkinFormat, EveryCutOfAFileReadsAsFarAsItGoes) {
  const std::vector<uint8_t> bytes = smallSkinBytes();
  const SkinFile whole = smallSkinFile();
  // Every proper prefix of the small skin's bytes is parsed, from empty up to one byte short.
  for (size_t length = 0; length < bytes.size(); ++length) {
    SCOPED_TRACE(length);
    SkinFile file;
    const auto result =
        parseSkinFile(std::span(bytes).first(length), file, {.keepUnusedPictures = true});
    // Below four bytes the version is incomplete.
    if (length < 4) {
      EXPECT_EQ(result, SkinParseResult::BadVersion);
      continue;
    }
    ASSERT_EQ(result, SkinParseResult::Ok);
    // Each prefix lacks at least the last byte, so every one must be flagged truncated, at a
    // position no later than the prefix length.
    EXPECT_TRUE(file.truncated);
    EXPECT_LE(file.truncatedAt, length);
    ASSERT_LE(file.elements.size(), whole.elements.size());
    // Every element read except the last must match the whole file. The last may be cut, so only
    // its parameters are checked, as a leading part of the original's.
    for (size_t e = 0; e + 1 < file.elements.size(); ++e)
      EXPECT_EQ(file.elements[e], whole.elements[e]);
    if (!file.elements.empty()) {
      const auto& last = file.elements.back();
      const auto& original = whole.elements[file.elements.size() - 1];
      ASSERT_LE(last.params.size(), original.params.size());
      EXPECT_TRUE(std::equal(last.params.begin(), last.params.end(), original.params.begin()));
    }
    const Skin skin(file);
    // The face appears only when the background was read complete; a cut inside its data leaves no
    // face.
    EXPECT_EQ(skin.hasFace(), file.background == whole.background);
    for (size_t e = 0; e < skin.elementCount(); ++e) {
      const Skin& s = skin;
      // A cut element is either whole or ignored, never half-read into a kind.
      if (s.element(e).kind() != ElementKind::Ignored) {
        // A recognised kind must have all of its original parameters.
        EXPECT_EQ(s.element(e).paramCount(), whole.elements[e].params.size());
      }
    }
  }
}

}  // namespace
}  // namespace qv::skin
