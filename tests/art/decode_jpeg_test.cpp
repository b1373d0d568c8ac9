// Decoding picture files: the scale chosen for the boxes, the colour kinds
// shown as colour, and files that are damaged, hostile or not pictures at all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_watch.h"
#include "art/album_art.h"
#include "art_test_support.h"
#include "support/jpeg_builder.h"
#include "support/peak_memory.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::test {
namespace {

using platform::Colour;
using platform::Size;

class DecodeJpeg : public ::testing::Test {
 protected:
  std::u16string put(const std::vector<uint8_t>& bytes) {
    const std::string path = folder_.path() + "Folder.jpg";
    writeFile(path, bytes);
    return util::fromUtf8(path);
  }

  TempFolder folder_;
};

TEST_F(DecodeJpeg, TakesTheSmallestScaleThatStillCoversTheBoxes) {
  struct Case {
    Size picture;
    Size cover;
    Size decoded;
  };
  const std::vector<Case> cases = {
      {{800, 600}, {100, 75}, {100, 75}},    // 1/8 just covers
      {{800, 600}, {100, 80}, {200, 150}},   // 1/8 is 5 rows short
      {{300, 300}, {100, 80}, {113, 113}},   // 3/8, rounded up
      {{300, 300}, {299, 10}, {300, 300}},   // only full size covers
      {{300, 300}, {400, 400}, {300, 300}},  // never larger than the file
      {{3000, 3000}, {100, 80}, {375, 375}}, {{37, 21}, {1, 1}, {5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.picture.width << "x" << c.picture.height << " for "
                                      << c.cover.width << "x" << c.cover.height);
    const std::u16string path = put(solidJpeg(c.picture.width, c.picture.height, {90, 90, 90}));
    const std::optional<platform::Surface> decoded = art::decodeJpeg(path, c.cover);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->size(), c.decoded);
  }
}

TEST_F(DecodeJpeg, ShowsGreyAndFourComponentFilesAsColour) {
  const Colour orange{220, 120, 40};
  struct Case {
    const char* name;
    JpegColours colours;
    JpegScans scans;
    Colour expected;
  };
  const std::vector<Case> cases = {
      {"YCbCr", JpegColours::Rgb, JpegScans::Baseline, orange},
      {"progressive", JpegColours::Rgb, JpegScans::Progressive, orange},
      {"grey", JpegColours::Grey, JpegScans::Baseline, {220, 220, 220}},
      {"grey progressive", JpegColours::Grey, JpegScans::Progressive, {220, 220, 220}},
      {"Adobe CMYK", JpegColours::AdobeCmyk, JpegScans::Baseline, orange},
      {"plain CMYK", JpegColours::PlainCmyk, JpegScans::Baseline, orange},
      {"Adobe YCCK", JpegColours::AdobeYcck, JpegScans::Baseline, orange},
      {"Adobe CMYK progressive", JpegColours::AdobeCmyk, JpegScans::Progressive, orange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JpegRecipe recipe;
    recipe.width = 24;
    recipe.height = 16;
    recipe.colour = [&](int, int) { return orange; };
    recipe.colours = c.colours;
    recipe.scans = c.scans;
    const std::optional<platform::Surface> decoded =
        art::decodeJpeg(put(makeJpeg(recipe)), {24, 16});
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(areaIs(*decoded, decoded->bounds(), c.expected));
  }
}

// A picture over a grid of colours, top left red: rows upside down, columns
// mirrored or colours swapped all show.
TEST_F(DecodeJpeg, KeepsRowsColumnsAndColoursInTheirPlaces) {
  JpegRecipe recipe;
  recipe.width = 32;
  recipe.height = 32;
  const auto quadrant = [](int x, int y) -> Colour {
    if (y < 16) return x < 16 ? Colour{255, 0, 0} : Colour{0, 255, 0};
    return x < 16 ? Colour{0, 0, 255} : Colour{255, 255, 255};
  };
  recipe.colour = quadrant;
  recipe.quality = 100;
  const std::optional<platform::Surface> decoded = art::decodeJpeg(put(makeJpeg(recipe)), {32, 32});
  ASSERT_TRUE(decoded.has_value());
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{4, 4}, {27, 4}, {4, 27}, {27, 27}})
    EXPECT_LE(colourDistance(*decoded->pixel(x, y), quadrant(x, y)), 12) << x << "," << y;
}

// Within the pixel budget. (Grey and baseline keep the test quick; a
// four-component progressive 6000 x 6000 file, the most memory libjpeg takes
// within the budget, has been checked by hand: it shows, after some seconds.)
TEST_F(DecodeJpeg, ShowsA6000By6000Cover) {
  JpegRecipe recipe;
  recipe.width = recipe.height = 6000;
  recipe.colour = [](int, int) { return Colour{150, 150, 150}; };
  recipe.colours = JpegColours::Grey;
  recipe.quality = 50;
  const std::optional<platform::Surface> decoded =
      art::decodeJpeg(put(makeJpeg(recipe)), {100, 80});
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), (Size{750, 750}));
  EXPECT_TRUE(areaIs(*decoded, decoded->bounds(), {150, 150, 150}));
}

// A progressive file keeps all its coefficients while it decodes (here 72 MB
// for 3000 x 3000 in four components): beyond the decoder's allowance it is
// refused before they are allocated.
TEST_F(DecodeJpeg, AProgressiveFileBeyondTheAllowanceIsRefusedCheaply) {
  JpegRecipe recipe;
  recipe.width = recipe.height = 3000;
  recipe.colours = JpegColours::AdobeCmyk;
  recipe.scans = JpegScans::Progressive;
  recipe.quality = 50;
  const std::u16string path = put(makeJpeg(recipe));
  ASSERT_TRUE(test::resetPeakResident());
  const size_t before = test::residentBytes();
  EXPECT_FALSE(art::decodeJpeg(path, {100, 80}).has_value());
  EXPECT_LT(test::peakResidentBytes() - before, 64u << 20);
}

// None of these shows, none crashes, none allocates anything near the size
// a header declares, and none runs on for long.
TEST_F(DecodeJpeg, RefusesDamagedAndHostileFilesCheaply) {
  // Busy pictures, so that their scans' data outweighs the tables before them.
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  recipe.colour = [](int x, int y) {
    return Colour{static_cast<uint8_t>(x * 37), static_cast<uint8_t>(y * 53),
                  static_cast<uint8_t>(x * y)};
  };
  const std::vector<uint8_t> baseline = makeJpeg(recipe);
  recipe.scans = JpegScans::Progressive;
  const std::vector<uint8_t> progressive = makeJpeg(recipe);
  recipe.scans = JpegScans::SpectralOnly;
  const std::vector<uint8_t> spectral = makeJpeg(recipe);
  const auto cut = [](std::vector<uint8_t> bytes, size_t keep) {
    bytes.resize(keep);
    return bytes;
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"baseline cut in its data", cut(baseline, baseline.size() * 3 / 4)},
      {"baseline without its end marker", cut(baseline, baseline.size() - 2)},
      {"progressive cut in its data", cut(progressive, progressive.size() * 3 / 4)},
      {"an unexpected marker in the data",
       [&] {
         std::vector<uint8_t> b = baseline;
         b[b.size() - 40] = 0xFF;
         b[b.size() - 39] = 0xD3;
         return b;
       }()},
      {"not a JPEG", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"an empty file", {}},
      {"only the start marker", {0xFF, 0xD8}},
      {"baseline declaring 60000 x 60000", withDeclaredSize(baseline, 60000, 60000)},
      {"progressive declaring 60000 x 60000", withDeclaredSize(progressive, 60000, 60000)},
      {"progressive declaring 8000 x 6000", withDeclaredSize(progressive, 8000, 6000)},
      {"a scan repeated 500 times", withRepeatedLastScan(spectral, 500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string path = put(c.bytes);
    AllocationWatch watch;
    EXPECT_EQ(art::decodeJpeg(path, {100, 80}), std::nullopt);
    EXPECT_LT(watch.largest(), 1u << 20);
  }
}

// The repeated scans above are refused for their number, not for their form.
TEST_F(DecodeJpeg, ShowsAFileWithAFewRepeatedScans) {
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  recipe.scans = JpegScans::SpectralOnly;
  const std::optional<platform::Surface> decoded =
      art::decodeJpeg(put(withRepeatedLastScan(makeJpeg(recipe), 20)), {64, 48});
  ASSERT_TRUE(decoded.has_value());
  EXPECT_TRUE(areaIs(*decoded, decoded->bounds(), {200, 100, 50}));
}

TEST_F(DecodeJpeg, NoFileNoPicture) {
  EXPECT_EQ(art::decodeJpeg(folder_.path16() + u"missing.jpg", {10, 10}), std::nullopt);
  EXPECT_EQ(art::decodeJpeg(folder_.path16(), {10, 10}), std::nullopt);  // a folder
}

}  // namespace
}  // namespace qv::test
