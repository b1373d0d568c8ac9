// The display tables and the texts and slider pictures that fill them.

#include <gtest/gtest.h>

#include <string>

#include "face/display_texts.h"
#include "face/face_test_support.h"

using namespace qv;
using namespace qv::test;
using face::SliderValue;
using face::TextSlot;

TEST(DisplayTexts, TimeVolumeAndClockFormats) {
  struct Case {
    int64_t seconds;
    std::u16string text;
  };
  for (const Case& c :
       {Case{0, u"00:00"}, Case{7, u"00:07"}, Case{50, u"00:50"}, Case{150, u"02:30"},
        Case{3907, u"65:07"}, Case{6000, u"100:00"}, Case{-3, u"00:00"}})
    EXPECT_EQ(face::formatTime(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(face::volumeText(7), u"7%");
  EXPECT_EQ(face::volumeText(100), u"100%");
  EXPECT_EQ(face::clockText(9, 5), u"09:05");
  EXPECT_EQ(face::clockText(23, 59), u"23:59");
}

TEST(DisplayTables, OutOfRangeReadsAreEmptyAndClearEmpties) {
  face::DisplayTables tables;
  tables.setText(TextSlot::ClockText, u"12:00");
  tables.setSliderValue(SliderValue::VolumeValue, 0.5);
  tables.setIndicator(face::Indicator::SleepOn, true);
  EXPECT_EQ(tables.text(5), u"12:00");
  EXPECT_TRUE(tables.indicator(12));
  for (int32_t wild : {-1, 20, 40, 1 << 30}) {
    EXPECT_EQ(tables.text(wild), u"");
    EXPECT_EQ(tables.sliderValue(wild), 0.0);
    EXPECT_FALSE(tables.indicator(wild));
  }
  tables.clear();
  EXPECT_EQ(tables.text(TextSlot::ClockText), u"");
  EXPECT_EQ(tables.sliderValue(SliderValue::VolumeValue), 0.0);
  EXPECT_FALSE(tables.indicator(face::Indicator::SleepOn));
}

TEST(FaceDisplay, PositionTextsAndValue) {
  FaceFixture f;
  const face::DisplayTables& t = f.face.tables();
  f.face.updatePositionDisplay(50000, 200000);
  EXPECT_DOUBLE_EQ(t.sliderValue(SliderValue::ProgressValue), 0.25);
  EXPECT_EQ(t.text(TextSlot::ElapsedText), u"00:50");
  EXPECT_EQ(t.text(TextSlot::RemainingText), u"02:30");

  // 1 h 5 min 7 s at its end.
  const int32_t track = (65 * 60 + 7) * 1000;
  f.face.updatePositionDisplay(track, track);
  EXPECT_EQ(t.text(TextSlot::ElapsedText), u"65:07");
  EXPECT_EQ(t.text(TextSlot::RemainingText), u"00:00");
  // Milliseconds are truncated: 999 ms is still 00:00, 1999 ms left is 00:01.
  f.face.updatePositionDisplay(999, 3000);
  EXPECT_EQ(t.text(TextSlot::ElapsedText), u"00:00");
  EXPECT_EQ(t.text(TextSlot::RemainingText), u"00:02");

  // Nothing loaded: no division by zero, an empty bar.
  f.face.updatePositionDisplay(0, 0);
  EXPECT_EQ(t.sliderValue(SliderValue::ProgressValue), 0.0);
  EXPECT_EQ(t.text(TextSlot::RemainingText), u"00:00");
}

TEST(FaceDisplay, TitleTextsVolumeAndClock) {
  FaceFixture f;
  const face::DisplayTables& t = f.face.tables();
  showTitleTexts(f.face, std::nullopt);
  EXPECT_EQ(t.text(TextSlot::TitleText), u"(empty playlist)");
  EXPECT_EQ(t.text(TextSlot::ArtistText), u"(unknown artist)");
  showTitleTexts(f.face, u"/Music/Some Band - Some Song.mp3");
  EXPECT_EQ(t.text(TextSlot::TitleText), u"Some Song");
  EXPECT_EQ(t.text(TextSlot::ArtistText), u"Some Band");

  f.face.updateVolumeDisplay(85);
  EXPECT_EQ(t.text(TextSlot::VolumeText), u"85%");
  EXPECT_DOUBLE_EQ(t.sliderValue(SliderValue::VolumeValue), 0.85);

  f.face.display().updateClock(7, 3);
  EXPECT_EQ(t.text(TextSlot::ClockText), u"07:03");
}

// A volume of 7 fills trunc(0.07 * 40) = 2 pixels of the 40-pixel volume bar;
// the rest of the slider shows the background.
TEST(FaceDisplay, SliderPicturesInTheFaceBuffer) {
  FaceFixture f;
  const platform::Surface& buffer = f.skin.faceBuffer();
  f.face.updateVolumeDisplay(7);
  EXPECT_EQ(buffer.pixel(60, 102), colour555(kBar555));
  EXPECT_EQ(buffer.pixel(61, 102), colour555(kBar555));
  EXPECT_EQ(buffer.pixel(62, 102), colour555(kBackground555));
  f.face.updateVolumeDisplay(0);
  EXPECT_EQ(buffer.pixel(60, 102), colour555(kBackground555));

  // Progress 0.5 of 50 pixels: 25 filled, the 4 x 10 thumb centred on x = 30,
  // reaching above and below the 6-pixel bar.
  f.face.setSliderValue(SliderValue::ProgressValue, 0.5);
  EXPECT_EQ(buffer.pixel(5, 101), colour555(kBar555));
  EXPECT_EQ(buffer.pixel(27, 101), colour555(kBar555));
  EXPECT_EQ(buffer.pixel(28, 98), colour555(kThumb555));
  EXPECT_EQ(buffer.pixel(31, 107), colour555(kThumb555));
  EXPECT_EQ(buffer.pixel(32, 101), colour555(kBackground555));
  // Moving back leaves no trace of the old thumb or fill, even where the thumb
  // stood out of the bar.
  f.face.setSliderValue(SliderValue::ProgressValue, 0.0);
  for (int x = 7; x < 58; ++x)  // the thumb now covers x 3..6
    for (int y = 98; y < 108; ++y)
      ASSERT_EQ(buffer.pixel(x, y), colour555(kBackground555)) << x << "," << y;
  // Values beyond the ends are drawn at the ends (a position past the duration).
  f.face.setSliderValue(SliderValue::ProgressValue, 7.5);
  EXPECT_EQ(buffer.pixel(52, 101), colour555(kBar555));
  EXPECT_EQ(buffer.pixel(55, 101), colour555(kThumb555));
  EXPECT_EQ(buffer.pixel(57, 101), colour555(kBackground555));
  EXPECT_DOUBLE_EQ(f.face.tables().sliderValue(SliderValue::ProgressValue), 7.5);
}
