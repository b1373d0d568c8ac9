/*
 * Reads and writes a little-endian skin file: a version, a background picture, elements with their
 * pictures and integer params, two tables, an icon size with icons, and any trailing bytes.
 * Reading goes through FieldReader, which turns a short file into zeros plus a truncation mark
 * rather than an error, so parseSkinFile fails only on a wrong version. Writing emits the same
 * field order, with each count capped at 65535. decodePicture and encodePicture convert between
 * stored bottom-up rows padded to 4 bytes and top-down 16-bit pixels.
 */
#include "skin/skin_format.h"

#include <algorithm>
#include <array>
#include <limits>

#include "util/little_endian.h"

namespace qv::skin {

namespace {

// Pictures each stored kind draws: Button, TextBox, Wheel, Slider, ArtBox.
constexpr std::array<size_t, 5> kPicturesByKind = {4, 0, 15, 2, 0};

// Reads fields in order the way a short file reads: once a field is missing,
// it and everything after it read as 0, and nothing more is consumed.
class FieldReader {
 public:
  FieldReader(std::span<const uint8_t> bytes, SkinFile& file) : reader_(bytes), file_(file) {}

  // Truncation is recorded on the file being built, so that file carries the reader's ended state.
  bool ended() const { return file_.truncated; }
  // After truncation nothing counts as available, even bytes still left in the buffer after a
  // short multi-byte read.
  size_t remaining() const { return ended() ? 0 : reader_.remaining(); }
  // Whether another record begins here; the end of the bytes where the counts
  // promise one more ends the file.
  bool more() {
    // Running out exactly at a record boundary, where the count promised more, also marks
    // truncation.
    if (remaining() == 0) end();
    return !ended();
  }

  // Once the reader has ended, reads return 0 without touching the reader.
  uint8_t u8() {
    uint8_t value = 0;
    if (!ended() && !reader_.readBytes(std::span<uint8_t>(&value, 1))) end();
    return value;
  }
  uint16_t u16() {
    uint16_t value = 0;
    if (!ended() && !reader_.readU16(value)) end();
    return value;
  }
  uint32_t u32() {
    uint32_t value = 0;
    if (!ended() && !reader_.readU32(value)) end();
    return value;
  }
  int32_t i32() {
    int32_t value = 0;
    if (!ended() && !reader_.readI32(value)) end();
    return value;
  }
  // Up to count bytes into out (resized to what was there); the vector grows
  // only to the bytes that exist.
  void bytes(uint32_t count, std::vector<uint8_t>* out) {
    // Reads only what exists: a length of 1000 with 300 bytes left stores 300 bytes and marks
    // truncation, so a large length never allocates beyond the file.
    const size_t available = std::min<size_t>(count, remaining());
    if (out) {
      out->resize(available);
      reader_.readBytes(*out);
    } else {
      reader_.skip(available);
    }
    if (available < count) end();
  }
  void rest(std::vector<uint8_t>& out) {
    // Takes everything left, which is 0 bytes after truncation; this call never marks truncation
    // itself.
    out.resize(remaining());
    reader_.readBytes(out);
  }

 private:
  void end() {
    // Only the first end is recorded, so truncatedAt keeps the first failure's position.
    if (file_.truncated) return;
    file_.truncated = true;
    file_.truncatedAt = reader_.position();
  }

  util::ByteReader reader_;
  SkinFile& file_;
};

// A picture record; without out it is read over and nothing is stored.
void readPicture(FieldReader& in, SkinFileBitmap* out) {
  // Dropped pictures are parsed into a scratch record so the reader advances over them; their data
  // is skipped, not copied.
  SkinFileBitmap scratch;
  SkinFileBitmap& picture = out ? *out : scratch;
  picture.presentFlag = in.u8();
  // When the picture is not present, the record is the flag byte alone.
  if (!picture.present()) return;
  picture.width = in.u16();
  picture.height = in.u16();
  const uint32_t length = in.u32();
  in.bytes(length, out ? &picture.data : nullptr);
}

void readElement(FieldReader& in, SkinFileElement& element, const SkinParseOptions& options) {
  element.kind = in.u16();
  const uint16_t pictures = in.u16();
  // Pictures beyond what the kind draws are read over and dropped unless keepUnusedPictures is
  // set. For example, a Button (kind 0) storing 6 pictures keeps 4.
  const size_t kept = options.keepUnusedPictures ? pictures : picturesUsedByKind(element.kind);
  for (uint16_t i = 0; i < pictures && in.more(); ++i) {
    if (i < kept) {
      readPicture(in, &element.bitmaps.emplace_back());
    } else {
      readPicture(in, nullptr);
    }
  }
  const uint16_t params = in.u16();
  // A param whose read ran short is not stored, so params holds only complete values.
  for (uint16_t i = 0; i < params && !in.ended(); ++i) {
    const int32_t value = in.i32();
    if (!in.ended()) element.params.push_back(value);
  }
}

template <typename T, typename Read>
void readTable(FieldReader& in, std::vector<T>& table, Read read) {
  // Tables follow the same rule: the entry whose read hit the end is dropped.
  const uint16_t count = in.u16();
  for (uint16_t i = 0; i < count && !in.ended(); ++i) {
    const T value = read();
    if (!in.ended()) table.push_back(value);
  }
}

uint16_t countField(size_t size) {
  // Counts above 65535 are written as 65535, and the loops below write only that many entries,
  // keeping each count consistent with what follows.
  return static_cast<uint16_t>(std::min<size_t>(size, std::numeric_limits<uint16_t>::max()));
}

void writePicture(util::ByteWriter& out, const SkinFileBitmap& picture) {
  // The flag byte is written as stored, so a picture that is not present round-trips as that
  // single byte.
  out.writeBytes(std::span<const uint8_t>(&picture.presentFlag, 1));
  if (!picture.present()) return;
  out.writeU16(picture.width);
  out.writeU16(picture.height);
  // The length written is the data's actual size, not one derived from width and height, so data
  // kept from reading is written back unchanged.
  out.writeU32(static_cast<uint32_t>(picture.data.size()));
  out.writeBytes(picture.data);
}

}  // namespace

size_t picturesUsedByKind(uint16_t kind) {
  // Unknown kinds draw nothing, so all their pictures are dropped unless the option keeps them.
  return kind < kPicturesByKind.size() ? kPicturesByKind[kind] : 0;
}

size_t storedRowBytes(uint16_t width) {
  // Each pixel takes two bytes, and the row is rounded up to a multiple of 4: width 3 gives 6
  // bytes, stored as 8.
  return (size_t{width} * 2 + 3) & ~size_t{3};
}

size_t storedPictureBytes(uint16_t width, uint16_t height) {
  return storedRowBytes(width) * height;
}

SkinParseResult parseSkinFile(std::span<const uint8_t> bytes, SkinFile& file,
                              const SkinParseOptions& options) {
  // Parses into a local SkinFile and assigns file only on success, so a bad version leaves file
  // untouched.
  SkinFile result;
  FieldReader in(bytes, result);
  result.version = in.u32();
  // A file too short to hold the version also reports BadVersion.
  if (in.ended() || result.version != kSkinFileVersion) return SkinParseResult::BadVersion;

  readPicture(in, &result.background);
  const uint16_t elements = in.u16();
  for (uint16_t i = 0; i < elements && in.more(); ++i)
    readElement(in, result.elements.emplace_back(), options);
  readTable(in, result.listColours, [&] { return in.u32(); });
  readTable(in, result.listMetrics, [&] { return in.i32(); });
  result.iconSize = in.u16();
  const uint16_t icons = in.u16();
  for (uint16_t i = 0; i < icons && in.more(); ++i) readPicture(in, &result.icons.emplace_back());
  // Whatever follows the icons is kept verbatim so writeSkinFile can reproduce it.
  in.rest(result.trailing);

  file = std::move(result);
  return SkinParseResult::Ok;
}

std::vector<uint8_t> writeSkinFile(const SkinFile& file) {
  util::ByteWriter out;
  out.writeU32(file.version);
  writePicture(out, file.background);
  out.writeU16(countField(file.elements.size()));
  for (size_t e = 0; e < countField(file.elements.size()); ++e) {
    const SkinFileElement& element = file.elements[e];
    out.writeU16(element.kind);
    out.writeU16(countField(element.bitmaps.size()));
    for (size_t i = 0; i < countField(element.bitmaps.size()); ++i)
      writePicture(out, element.bitmaps[i]);
    out.writeU16(countField(element.params.size()));
    for (size_t i = 0; i < countField(element.params.size()); ++i) out.writeI32(element.params[i]);
  }
  out.writeU16(countField(file.listColours.size()));
  for (size_t i = 0; i < countField(file.listColours.size()); ++i)
    out.writeU32(file.listColours[i]);
  out.writeU16(countField(file.listMetrics.size()));
  for (size_t i = 0; i < countField(file.listMetrics.size()); ++i)
    out.writeI32(file.listMetrics[i]);
  out.writeU16(file.iconSize);
  out.writeU16(countField(file.icons.size()));
  for (size_t i = 0; i < countField(file.icons.size()); ++i) writePicture(out, file.icons[i]);
  out.writeBytes(file.trailing);
  return out.take();
}

std::vector<uint16_t> decodePicture(const SkinFileBitmap& bitmap) {
  const size_t width = bitmap.width, height = bitmap.height;
  // Pictures that are not present, or that have zero width or height, decode to an empty vector.
  if (!bitmap.present() || width == 0 || height == 0) return {};
  const size_t stride = storedRowBytes(bitmap.width);
  // Checked before anything is allocated: the rows must all be in the data.
  if (bitmap.data.size() < stride * height) return {};
  std::vector<uint16_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    // Stored rows run bottom-up, so output row 0 comes from the last stored row.
    const uint8_t* row = bitmap.data.data() + (height - 1 - y) * stride;
    uint16_t* out = pixels.data() + y * width;
    // The top bit of each stored pixel is cleared, leaving 15 bits.
    for (size_t x = 0; x < width; ++x) out[x] = util::loadU16(row + 2 * x) & 0x7FFF;
  }
  return pixels;
}

SkinFileBitmap encodePicture(uint16_t width, uint16_t height, std::span<const uint16_t> pixels) {
  SkinFileBitmap bitmap;
  bitmap.presentFlag = 1;
  bitmap.width = width;
  bitmap.height = height;
  // When the pixel count does not match width times height, the result is a present picture with
  // no data, which decodePicture turns into an empty result.
  if (pixels.size() != size_t{width} * height) return bitmap;
  const size_t stride = storedRowBytes(width);
  // The padding bytes at the end of each row stay 0.
  bitmap.data.assign(stride * height, 0);
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = bitmap.data.data() + (height - 1 - y) * stride;
    // Pixels are stored whole, including the top bit that decodePicture masks off.
    for (size_t x = 0; x < width; ++x) util::storeU16(row + 2 * x, pixels[y * width + x]);
  }
  return bitmap;
}

}  // namespace qv::skin
