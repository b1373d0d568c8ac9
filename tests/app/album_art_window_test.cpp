// The main window's album art: the timer's wait after the current entry
// changed, the art boxes on screen, and what an empty playlist leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/playlist/playlist_file.h"
#include "main_window_harness.h"
#include "platform/screen/soft_key_bar.h"
#include "support/jpeg_builder.h"

using namespace qv;

namespace {

constexpr platform::Colour kRed{220, 20, 20};
constexpr platform::Colour kBlue{20, 20, 220};
// Inside the small skin's art box (30, 2, 8 x 8).
constexpr platform::Point kInBox{33, 5};

bool near(std::optional<platform::Colour> a, platform::Colour b) {
  return a && std::abs(a->r - b.r) <= 12 && std::abs(a->g - b.g) <= 12 &&
         std::abs(a->b - b.b) <= 12;
}

// Three entries in three folders: one with Folder.jpg (red), one without a
// picture, one with a lower-case folder.jpg (blue).
class AlbumArtWindow : public test::MainWindowHarness {
 protected:
  void SetUp() override {
    MainWindowHarness::SetUp();
    std::vector<std::u16string> entries;
    for (const char* folder : {"red", "none", "blue"}) {
      std::filesystem::create_directories(folder_.path() + folder);
      const std::string song = folder_.path() + folder + "/Band - Song.wav";
      test::writeSong(song);
      entries.push_back(util::fromUtf8(song));
    }
    test::writeBytes(folder_.path() + "red/Folder.jpg", test::solidJpeg(16, 16, kRed));
    test::writeBytes(folder_.path() + "blue/folder.jpg", test::solidJpeg(16, 16, kBlue));
    app::savePlaylist(folder_.path16(), app::Playlist(entries, 0));
  }

  std::optional<platform::Colour> inFace() const {
    return window_->skin().faceBuffer().pixel(kInBox.x, kInBox.y);
  }
  std::optional<platform::Colour> onScreen() const {
    return platform::composedScreen().pixel(kInBox.x, platform::navigationBarHeight() + kInBox.y);
  }
  std::optional<platform::Colour> background() const {
    return window_->skin().background().surface.pixel(kInBox.x, kInBox.y);
  }
};

TEST_F(AlbumArtWindow, StepsWithinASecondDecodeOnceASecondAfterTheLast) {
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), 1990);
  EXPECT_EQ(window_->albumArtShows(), 0);
  EXPECT_EQ(onScreen(), background());
  platform::advanceTime(ui_.clock(), 10);  // 2000 ms after the start
  EXPECT_TRUE(waitForArtShows(1));
  EXPECT_TRUE(near(inFace(), kRed));
  EXPECT_TRUE(near(onScreen(), kRed));

  for (int i = 0; i < 5; ++i) {
    key(platform::KeyRight);
    platform::advanceTime(ui_.clock(), 150);
  }
  ASSERT_EQ(window_->playlist()->playlist().current(), 2);  // 5 steps around three entries
  platform::advanceTime(ui_.clock(), 840);                  // 990 ms after the last step
  EXPECT_EQ(window_->albumArtShows(), 1);
  EXPECT_TRUE(near(onScreen(), kRed));
  EXPECT_TRUE(timerRunning(app::timer::AlbumArt));

  platform::advanceTime(ui_.clock(), 10);
  EXPECT_TRUE(waitForArtShows(2));
  EXPECT_FALSE(timerRunning(app::timer::AlbumArt));
  EXPECT_TRUE(near(inFace(), kBlue));
  EXPECT_TRUE(near(onScreen(), kBlue));
  platform::advanceTime(ui_.clock(), 5000);
  EXPECT_EQ(window_->albumArtShows(), 2);
}

TEST_F(AlbumArtWindow, AFolderWithoutAPictureBringsTheBackgroundBack) {
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), 2000);
  ASSERT_TRUE(waitForArtShows(1));
  ASSERT_TRUE(near(onScreen(), kRed));
  key(platform::KeyRight);
  platform::advanceTime(ui_.clock(), 1000);
  EXPECT_TRUE(waitForArtShows(2));
  EXPECT_EQ(inFace(), background());
  EXPECT_EQ(onScreen(), background());
}

TEST_F(AlbumArtWindow, ClearingThePlaylistLeavesTheLastPicture) {
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), 2000);
  ASSERT_TRUE(waitForArtShows(1));
  ASSERT_TRUE(near(onScreen(), kRed));
  window_->playlist()->replaceEntries({}, 0, window_->playlist()->playingIndex());
  window_->startAlbumArtTimer(1000);  // as the playlist editor does after a change
  platform::advanceTime(ui_.clock(), 3000);
  EXPECT_EQ(window_->albumArtShows(), 1);
  EXPECT_TRUE(timerRunning(app::timer::AlbumArt));  // it keeps trying
  EXPECT_TRUE(near(inFace(), kRed));
  EXPECT_TRUE(near(onScreen(), kRed));
}

// A cover that takes libjpeg a long while (progressive, four components, noise
// that does not compress, just inside what the decoder's memory allowance
// takes): the face answers a key at once while it decodes.
TEST_F(AlbumArtWindow, AKeyPressedWhileAHugeCoverDecodesIsAnsweredAtOnce) {
  test::JpegRecipe recipe;
  recipe.width = recipe.height = 2600;
  recipe.colours = test::JpegColours::AdobeCmyk;
  recipe.scans = test::JpegScans::Progressive;
  recipe.colour = [](int x, int y) {
    const uint32_t h =
        (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
    return platform::Colour{static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8),
                            static_cast<uint8_t>(h >> 16)};
  };
  test::writeBytes(folder_.path() + "red/Folder.jpg", test::makeJpeg(recipe));
  ASSERT_TRUE(start());
  platform::advanceTime(ui_.clock(), 1990);
  const auto pressed = std::chrono::steady_clock::now();
  platform::advanceTime(ui_.clock(), 10);  // the art timer fires: the decode begins
  key(platform::KeyDown);
  EXPECT_EQ(text(face::TextSlot::VolumeText), u"95%");
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(100));
  EXPECT_EQ(window_->albumArtShows(), 0);  // still decoding
  EXPECT_TRUE(waitForArtShows(1, 60000));
  EXPECT_NE(inFace(), background());
}

}  // namespace
