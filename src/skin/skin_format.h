#pragma once
// The .sk2 skin file, record by record, as it lies on disk: reading it with
// every count checked against the bytes that follow, and writing it back.
// Little-endian throughout, no index, no checksum:
//
//   u32 version (2000)
//   picture  background
//   u16 E, E elements:  u16 kind, u16 B, B pictures, u16 P, P x i32 parameters
//   u16 C, C x u32 list colours (0x00BBGGRR)
//   u16 M, M x i32 list metrics
//   u16 S icon size, u16 N, N pictures
//
//   picture: u8 present flag (0: nothing follows), u16 width, u16 height,
//            u32 D, D bytes of bottom-up 16-bit 5-5-5 rows padded to 4 bytes
//
// Pure functions over bytes; no files, no surfaces.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::skin {

inline constexpr uint32_t kSkinFileVersion = 2000;

// The transparent colour of skin pictures and icons as a 5-5-5 pixel.
inline constexpr uint16_t kMagenta555 = 0x7C1F;

struct SkinFileBitmap {
  // 0: an absent picture, and the record ends after the flag. Any other value
  // means present; it is kept so files round-trip byte for byte.
  uint8_t presentFlag = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  // The pixel data as stored: exactly D bytes, or fewer when the file ended
  // inside them (SkinFile::truncated is then set).
  std::vector<uint8_t> data;

  bool present() const { return presentFlag != 0; }
  bool operator==(const SkinFileBitmap&) const = default;
};

struct SkinFileElement {
  uint16_t kind = 0;
  std::vector<SkinFileBitmap> bitmaps;
  std::vector<int32_t> params;
  bool operator==(const SkinFileElement&) const = default;
};

struct SkinFile {
  uint32_t version = kSkinFileVersion;
  SkinFileBitmap background;
  std::vector<SkinFileElement> elements;
  std::vector<uint32_t> listColours;
  std::vector<int32_t> listMetrics;
  uint16_t iconSize = 0;
  std::vector<SkinFileBitmap> icons;
  // Bytes after the icon table. The player ignores them; the writer puts them
  // back so that unpacking and rebuilding gives the same file.
  std::vector<uint8_t> trailing;

  // Set by the reader when the file ends before its content does. Reading
  // then stops: records not begun are left out, and a count or value cut
  // short reads as 0. Such a file still loads; the writer does not reproduce
  // the cut.
  bool truncated = false;
  size_t truncatedAt = 0;  // byte offset of the first field that was missing

  bool operator==(const SkinFile&) const = default;
};

enum class SkinParseResult {
  Ok,          // the file is a skin, complete or cut short
  BadVersion,  // the first four bytes are not 2000 (or are missing)
};

struct SkinParseOptions {
  // The player keeps only the pictures an element's kind draws (Button 4,
  // Wheel 15, Slider 2, none for other kinds); further pictures are read over.
  // The skin compiler keeps everything so it can write the file back.
  bool keepUnusedPictures = false;
};

// Fills file from bytes. Nothing is allocated for a record before its bytes
// have been found, so no count drives an allocation beyond what the bytes
// hold. On BadVersion file is left as it was.
SkinParseResult parseSkinFile(std::span<const uint8_t> bytes, SkinFile& file,
                              const SkinParseOptions& options = {});

// The file's bytes. Counts are the sizes of the vectors, each cut to 65535
// entries; a present picture stores D as data.size().
std::vector<uint8_t> writeSkinFile(const SkinFile& file);

// How many pictures the player reads for an element of this stored kind.
size_t picturesUsedByKind(uint16_t kind);

// Bytes in one stored row of a width-pixel picture (padded to 4 bytes).
size_t storedRowBytes(uint16_t width);
// Bytes of pixel data a width x height picture needs.
size_t storedPictureBytes(uint16_t width, uint16_t height);

// The picture's pixels, top row first, width x height 5-5-5 values with bit 15
// cleared. Empty when the picture is absent, has no pixels, or its data is
// shorter than its rows need (extra data is ignored).
std::vector<uint16_t> decodePicture(const SkinFileBitmap& bitmap);

// The stored form of top-down 5-5-5 pixels: bottom-up rows, padded with zero
// bytes, present flag 1. pixels holds width x height values.
SkinFileBitmap encodePicture(uint16_t width, uint16_t height, std::span<const uint16_t> pixels);

}  // namespace qv::skin
