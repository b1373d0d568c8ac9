/*
 * Checks device services with a HeadlessUi built first: the screen size, local time fields in
 * range, and a seeded random generator. It then checks savePng, whose file header is read back
 * byte by byte.
 */
#include "platform/screen/device_services.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "platform/graphics/png_writer.h"
#include "support/headless_ui.h"

using namespace qv::platform;

TEST(DeviceServices, ScreenTimeAndRandomNumbers) {
  qv::test::HeadlessUi ui;
  ASSERT_TRUE(ui.ok());
  EXPECT_EQ(screenSize(), (Size{240, 320}));
  resetIdleTimer();  // harmless headless; keeps a desktop's screen saver away

  const LocalTime t = localTime();
  EXPECT_GE(t.hour, 0);
  EXPECT_LE(t.hour, 23);
  EXPECT_GE(t.minute, 0);
  EXPECT_LE(t.minute, 59);
  EXPECT_GE(t.month, 1);

  // The same seed must repeat the same sequence of non-negative numbers.
  seedRandom(7);
  std::vector<int32_t> first;
  for (int i = 0; i < 20; ++i) first.push_back(randomNumber());
  seedRandom(7);
  for (int i = 0; i < 20; ++i) {
    const int32_t r = randomNumber();
    EXPECT_EQ(r, first[i]);
    EXPECT_GE(r, 0);
  }
  // A generator, not a constant: the numbers vary, and another seed gives others.
  EXPECT_GE(std::set<int32_t>(first.begin(), first.end()).size(), 15u);
  seedRandom(8);
  std::vector<int32_t> other;
  for (int i = 0; i < 20; ++i) other.push_back(randomNumber());
  EXPECT_NE(other, first);
}

TEST(PngWriter, WritesARgbPictureOfTheSurfaceSize) {
  Surface s(5, 3);
  s.fill(kMagenta);
  const std::string path = testing::TempDir() + "qv_surface.png";
  ASSERT_TRUE(savePng(s, path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(f);
  // 26 bytes span the 8-byte signature, the IHDR length and name, the width in bytes 16 to 19, the
  // height in 20 to 23, then bit depth and colour type at 24 and 25. Index 19 is therefore the low
  // byte of the width.
  unsigned char head[26] = {};
  EXPECT_EQ(std::fread(head, 1, sizeof(head), f), sizeof(head));
  std::fclose(f);
  std::remove(path.c_str());
  EXPECT_EQ(std::vector<unsigned char>(head, head + 8),
            (std::vector<unsigned char>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
  EXPECT_EQ(head[19], 5);  // width, big-endian
  EXPECT_EQ(head[23], 3);  // height
  EXPECT_EQ(head[25], 2);  // colour type: RGB
  // An empty surface and an unwritable path both make savePng return false.
  EXPECT_FALSE(savePng(Surface(), path));
  EXPECT_FALSE(savePng(s, "/nonexistent-folder/x.png"));
}
