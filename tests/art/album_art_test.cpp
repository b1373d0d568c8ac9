// Album art in the face buffer: the stretch into the art boxes, the
// background where there is no picture, the picture files a folder may hold
// and the pictures inside the entry's own file.

#include "art/album_art.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "allocation_watch.h"
#include "art_test_support.h"
#include "support/fixtures.h"
#include "support/jpeg_builder.h"
#include "support/temp_folder.h"
#include "tag_builders.h"
#include "util/utf.h"

namespace qv::test {
namespace {

using platform::Colour;
using platform::Rect;

// Three well-separated colours, so areaIs can tell which of several picture files ended up in the
// box.
constexpr Colour kRed{220, 20, 20};
constexpr Colour kGreen{20, 220, 20};
constexpr Colour kBlue{20, 20, 220};

class AlbumArt : public ::testing::Test {
 protected:
  // Most tests never write song.mp3 itself, so only the files in its folder can supply a picture.
  std::u16string song(const std::string& folder) const {
    return util::fromUtf8(folder_.path() + folder + "/song.mp3");
  }
  void put(const std::string& relative, const std::vector<uint8_t>& bytes) {
    writeFile(folder_.path() + relative, bytes);
  }

  TempFolder folder_;
  // An 8 x 8 box at (30, 2) lies wholly inside the 40 x 30 face that artSkin builds, leaving face
  // pixels all around it.
  const Rect box_ = Rect::fromSize(30, 2, 8, 8);
  skin::Skin skin_ = artSkin(40, 30, {box_});
};

// The picture's pixel that the box pixel (x, y) shows, worked out here from
// the picture's own formula: the whole picture squeezed into the box.
Colour gradient(int x, int y) {
  // Maps picture column 0..299 onto 0..255: x = 299 gives 255, and x = 150 gives 38250 / 299 =
  // 127.
  return {static_cast<uint8_t>(x * 255 / 299), static_cast<uint8_t>(y * 255 / 299), 64};
}

TEST_F(AlbumArt, SqueezesTheWholePictureIntoTheBox) {
  JpegRecipe recipe;
  recipe.width = recipe.height = 300;
  recipe.colour = gradient;
  put("album/Folder.jpg", makeJpeg(recipe));
  const Rect box = Rect::fromSize(10, 10, 100, 80);
  skin::Skin skin = artSkin(120, 100, {box});

  ASSERT_TRUE(art::showAlbumArt(skin, song("album")));
  int worst = 0;
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x) {
      // Box pixel (x, y) samples picture pixel (x * 3, y * 3.75) for this 100 x 80 box, e.g. (50,
      // 40) reads (150, 150), so the expected result is a stretch with unequal scales rather than
      // a crop or letterbox.
      const Colour expected = gradient(x * 300 / box.width(), y * 300 / box.height());
      const Colour shown = *skin.faceBuffer().pixel(box.left + x, box.top + y);
      worst = std::max(worst, colourDistance(shown, expected));
    }
  // Allows for JPEG loss and the filtering of the stretch, while a shifted or cropped picture
  // would still miss by far more.
  EXPECT_LE(worst, 10);
  // Around the box the face is untouched.
  EXPECT_TRUE(showsBackground(skin, Rect{0, 0, 120, 10}));
  // These four strips and the box at (10, 10)..(110, 90) together tile the whole 120 x 100 face.
  EXPECT_TRUE(showsBackground(skin, Rect{0, 90, 120, 100}));
  EXPECT_TRUE(showsBackground(skin, Rect{0, 10, 10, 90}));
  EXPECT_TRUE(showsBackground(skin, Rect{110, 10, 120, 90}));
}

TEST_F(AlbumArt, FillsEveryBoxAndCoversTheLargest) {
  const Rect wide = Rect::fromSize(0, 0, 50, 20);
  const Rect tall = Rect::fromSize(0, 30, 30, 60);
  skin::Skin skin = artSkin(60, 100, {wide, tall, Rect::fromSize(55, 0, 0, 10)});
  // The cover takes the widest width and the tallest height from different boxes: 50 from wide and
  // 60 from tall. The zero-width box adds nothing, and no boxes at all give 0 x 0.
  EXPECT_EQ(art::artBoxCover(skin), (platform::Size{50, 60}));
  EXPECT_EQ(art::artBoxCover(artSkin(10, 10, {})), (platform::Size{0, 0}));

  put("album/Folder.jpg", solidJpeg(64, 64, kGreen));
  ASSERT_TRUE(art::showAlbumArt(skin, song("album")));
  EXPECT_TRUE(areaIs(skin.faceBuffer(), wide, kGreen));
  EXPECT_TRUE(areaIs(skin.faceBuffer(), tall, kGreen));
}

TEST_F(AlbumArt, AFolderWithoutAPictureBringsTheBackgroundBack) {
  put("with/Folder.jpg", solidJpeg(16, 16, kRed));
  std::filesystem::create_directories(folder_.path() + "without");
  ASSERT_TRUE(art::showAlbumArt(skin_, song("with")));
  ASSERT_TRUE(areaIs(skin_.faceBuffer(), box_, kRed));
  // A folder with no picture still counts as shown (true) and puts the background back over the
  // earlier red.
  EXPECT_TRUE(art::showAlbumArt(skin_, song("without")));
  EXPECT_TRUE(showsBackground(skin_, box_));
}

TEST_F(AlbumArt, AnEmptyPlaylistLeavesTheLastPicture) {
  put("with/Folder.jpg", solidJpeg(16, 16, kRed));
  ASSERT_TRUE(art::showAlbumArt(skin_, song("with")));
  // With no entry the call returns false and leaves the face as it was.
  EXPECT_FALSE(art::showAlbumArt(skin_, std::nullopt));
  EXPECT_TRUE(areaIs(skin_.faceBuffer(), box_, kRed));
}

TEST_F(AlbumArt, ADamagedPictureShowsTheBackground) {
  put("with/Folder.jpg", solidJpeg(16, 16, kRed));
  ASSERT_TRUE(art::showAlbumArt(skin_, song("with")));
  std::vector<uint8_t> cut = solidJpeg(64, 64, kBlue);
  // Cutting the JPEG in half makes it fail to decode, yet the call still returns true and the box
  // falls back to the background.
  cut.resize(cut.size() / 2);
  put("damaged/Folder.jpg", cut);
  EXPECT_TRUE(art::showAlbumArt(skin_, song("damaged")));
  EXPECT_TRUE(showsBackground(skin_, box_));
}

TEST_F(AlbumArt, FindsThePictureFileWhateverTheCaseOfItsName) {
  const std::vector<uint8_t> notAJpeg = {'n', 'o', 't'};
  struct File {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  struct Case {
    std::vector<File> files;
    std::optional<Colour> shown;  // none: the background
  };
  // Within a case, Folder beats cover and cover beats front, whatever the letter case. A
  // folder.jpg that fails to decode falls through to cover.jpg, and album.jpg or a .png name is
  // never picked.
  const std::vector<Case> cases = {
      {{{"Folder.jpg", solidJpeg(8, 8, kRed)}}, kRed},
      {{{"folder.jpg", solidJpeg(8, 8, kRed)}}, kRed},
      {{{"FOLDER.JPG", solidJpeg(8, 8, kRed)}}, kRed},
      {{{"cover.jpg", solidJpeg(8, 8, kBlue)}, {"Folder.jpg", solidJpeg(8, 8, kRed)}}, kRed},
      {{{"Cover.JPG", solidJpeg(8, 8, kBlue)}}, kBlue},
      {{{"front.jpg", solidJpeg(8, 8, kGreen)}, {"COVER.jpg", solidJpeg(8, 8, kBlue)}}, kBlue},
      {{{"FRONT.JPG", solidJpeg(8, 8, kGreen)}}, kGreen},
      {{{"folder.jpg", notAJpeg}, {"cover.jpg", solidJpeg(8, 8, kBlue)}}, kBlue},
      {{{"Folder.jpg", solidJpeg(8, 8, kRed)}, {"folder.jpg", solidJpeg(8, 8, kBlue)}}, kRed},
      {{{"album.jpg", solidJpeg(8, 8, kRed)}, {"Folder.png", solidJpeg(8, 8, kRed)}}, std::nullopt},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = "case" + std::to_string(n++);
    SCOPED_TRACE(folder);
    std::filesystem::create_directories(folder_.path() + folder);
    for (const File& f : c.files) put(folder + "/" + f.name, f.bytes);
    // Showing the red case0 picture first means a background result proves the box was reset
    // rather than never drawn. For case0 itself this just shows the same folder twice.
    ASSERT_TRUE(art::showAlbumArt(skin_, song("case0")));  // a picture first
    ASSERT_TRUE(art::showAlbumArt(skin_, song(folder)));
    if (c.shown)
      EXPECT_TRUE(areaIs(skin_.faceBuffer(), box_, *c.shown));
    else
      EXPECT_TRUE(showsBackground(skin_, box_));
  }
}

TEST_F(AlbumArt, AFolderNamedLikeThePictureIsPassedOver) {
  // A directory named Folder.jpg is skipped, so the lower-ranked front.jpg is shown.
  std::filesystem::create_directories(folder_.path() + "album/Folder.jpg");
  put("album/front.jpg", solidJpeg(8, 8, kGreen));
  ASSERT_TRUE(art::showAlbumArt(skin_, song("album")));
  EXPECT_TRUE(areaIs(skin_.faceBuffer(), box_, kGreen));
}

std::vector<uint8_t> mp3WithCover(const std::vector<uint8_t>& picture) {
  // The file is a tag holding one APIC frame with the picture, followed by the audio bytes of a
  // real MP3 fixture.
  Bytes file = id3Tag(3, id3Frame(3, "APIC", apicBody(3, picture)));
  std::ifstream in(fixturePath("mp3_cbr128_stereo_44k.mp3"), std::ios::binary);
  const Bytes audio{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Catches a missing fixture, which would otherwise leave a tag with no audio after it.
  EXPECT_FALSE(audio.empty());
  append(file, audio);
  return file;
}

TEST_F(AlbumArt, ShowsTheCoverInsideAnMp3WhenItsFolderHasNone) {
  put("tagged/song.mp3", mp3WithCover(solidJpeg(40, 40, kBlue)));
  ASSERT_TRUE(art::showAlbumArt(skin_, song("tagged")));
  EXPECT_TRUE(areaIs(skin_.faceBuffer(), box_, kBlue));

  // A picture file in the folder comes first.
  put("tagged/folder.jpg", solidJpeg(8, 8, kRed));
  ASSERT_TRUE(art::showAlbumArt(skin_, song("tagged")));
  EXPECT_TRUE(areaIs(skin_.faceBuffer(), box_, kRed));
}

// An interlaced PNG comes in passes over all its rows: only the rows kept
// for the box are held, never the whole picture (here 75 MB).
TEST_F(AlbumArt, ALargeInterlacedPngHoldsOnlyTheRowsItKeeps) {
  // Fully decoded, 5000 x 5000 at three bytes a pixel is the 75 MB the comment above mentions.
  put("interlaced/song.mp3", mp3WithCover(interlacedSolidPng(5000, 5000, kGreen)));
  AllocationWatch watch;
  const std::optional<platform::Surface> picture = art::findAlbumArt(song("interlaced"), {100, 80});
  const size_t largest = watch.largest();
  ASSERT_TRUE(picture.has_value());
  // A square picture asked to cover 100 x 80 comes back as 100 x 100, so the requested size is a
  // minimum on both sides, not the exact output.
  EXPECT_EQ(picture->size(), (platform::Size{100, 100}));
  EXPECT_TRUE(areaIs(*picture, picture->bounds(), kGreen));
  // The largest single allocation must stay below 16 MiB, far under one full-picture buffer.
  EXPECT_LT(largest, 16u << 20);
}

TEST_F(AlbumArt, EmbeddedPicturesKeepTheLimits) {
  // An embedded PNG shows too; pictures declaring 60000 x 60000 do not.
  const std::vector<uint8_t> png = solidPng(20, 20, kGreen);
  put("png/song.mp3", mp3WithCover(png));
  ASSERT_TRUE(art::showAlbumArt(skin_, song("png")));
  EXPECT_TRUE(areaIs(skin_.faceBuffer(), box_, kGreen));

  // An interlaced PNG needs all its rows at once.
  put("hugepng/song.mp3", mp3WithCover(withPngHeader(png, 60000, 60000, true)));
  put("hugejpeg/song.mp3", mp3WithCover(withDeclaredSize(solidJpeg(8, 8, kRed), 60000, 60000)));
  for (const char* folder : {"hugepng", "hugejpeg"}) {
    SCOPED_TRACE(folder);
    // Shows the green PNG first, so the background check below proves the huge picture cleared the
    // box.
    ASSERT_TRUE(art::showAlbumArt(skin_, song("png")));
    AllocationWatch watch;
    ASSERT_TRUE(art::showAlbumArt(skin_, song(folder)));
    // A 60000 x 60000 picture would need gigabytes, so staying under 1 MiB shows the declared size
    // is refused before any pixel buffer is allocated.
    EXPECT_LT(watch.largest(), 1u << 20);
    EXPECT_TRUE(showsBackground(skin_, box_));
  }
}

}  // namespace
}  // namespace qv::test
