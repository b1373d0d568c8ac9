// The default skins' faces with realistic texts: saved as PNG pictures under
// the build folder (face-renders/) to be looked at, and checked for partial
// paints that agree with a whole one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "face/face_test_support.h"
#include "platform/graphics/png_writer.h"
#include "skin/skin_loader.h"
#include "support/fixtures.h"
#include "util/utf.h"

using namespace qv;
using namespace qv::test;
using face::Indicator;
using face::SliderValue;
using face::TextSlot;
using platform::Surface;
namespace redraw = face::redraw;

namespace {

class QuietMessages : public skin::SkinMessages {
 public:
  void show(skin::MessageKind, std::u16string_view) override {}
};

std::string rendersDir() {
  const std::string dir = test::buildDir() + "/face-renders";
  std::filesystem::create_directories(dir);
  return dir;
}

class DefaultFace : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const std::string path = test::programDir() + "/skins/" + GetParam() + ".sk2";
    // The test target depends on the skins; a missing one is a broken build.
    ASSERT_TRUE(std::filesystem::exists(path)) << "no " << path;
    QuietMessages messages;
    ASSERT_TRUE(skin::loadSkin(skin_, messages, util::fromUtf8(path), true));
    face_.clearTables();
    showTitleTexts(face_, u"/Music/The Quiet Coast - Northern Lights Over the Harbour.ogg");
    face_.updateVolumeDisplay(70);
    face_.updatePositionDisplay(84000, 262000);
    face_.display().updateClock(21, 7);
    face_.setIndicator(Indicator::Playing, true);
    face_.setIndicator(Indicator::ShuffleOn, true);
    screen_ = Surface(skin_.faceWidth(), skin_.faceHeight());
  }

  std::string picture(const std::string& name) const {
    return rendersDir() + "/" + GetParam() + "-" + name + ".png";
  }

  skin::Skin skin_;
  FakeActions actions_;
  face::Face face_{skin_, actions_};
  Surface screen_;
};

int differingPixels(const Surface& a, const Surface& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

// Of the wheel's pixels where the held face picture differs from the plain
// one, the share that shows the held picture (dots and buttons cover a few).
double heldPixelsShown(const Surface& screen, const skin::SkinElement& wheel) {
  const skin::WheelLayout w = wheel.wheel();
  const Surface& held = wheel.bitmap(skin::picture::WheelFaceHeld).surface;
  const Surface& plain = wheel.bitmap(skin::picture::WheelFace).surface;
  int differing = 0, shown = 0;
  for (int y = 0; y < held.height(); ++y)
    for (int x = 0; x < held.width(); ++x) {
      const auto h = held.pixel(x, y), p = plain.pixel(x, y);
      if (!h || *h == platform::kMagenta || (p && *p == *h)) continue;
      ++differing;
      shown += screen.pixel(w.centreX - w.radius + x, w.centreY - w.radius + y) == h;
    }
  return differing ? static_cast<double>(shown) / differing : 0.0;
}

}  // namespace

TEST_P(DefaultFace, RendersWithTexts) {
  face_.paint(screen_, false);
  EXPECT_TRUE(platform::savePng(screen_, picture("playing-plain")));
  // Something besides the background was drawn: the texts at least.
  EXPECT_GT(differingPixels(screen_, skin_.background().surface), 200);
  face_.markFullRedraw();
  face_.paint(screen_, true);
  EXPECT_TRUE(platform::savePng(screen_, picture("playing")));

  // Pressing the wheel's centre, then holding its ring turned a little.
  const skin::SkinElement* wheel = nullptr;
  for (size_t i = 0; i < skin_.elementCount(); ++i)
    if (skin_.element(i).kind() == skin::ElementKind::Wheel) wheel = &skin_.element(i);
  ASSERT_NE(wheel, nullptr);
  const skin::WheelLayout w = wheel->wheel();
  const platform::Colour idleCentre = *screen_.pixel(w.centreX, w.centreY);
  face_.stylusDown(w.centreX, w.centreY);
  face_.paint(screen_, false);
  EXPECT_TRUE(platform::savePng(screen_, picture("centre-pressed")));
  // The middle of the centre button shows its pressed picture.
  const bool active = face_.tables().indicator(w.centreCommand);
  const skin::SkinBitmap& pressed =
      wheel->bitmap(skin::picture::WheelCentre +
                    static_cast<size_t>(active ? skin::Look::ActivePressed : skin::Look::Pressed));
  ASSERT_TRUE(pressed.loaded);
  EXPECT_EQ(*screen_.pixel(w.centreX, w.centreY),
            *pressed.surface.pixel(w.centreRadius, w.centreRadius));
  EXPECT_NE(*screen_.pixel(w.centreX, w.centreY), idleCentre);
  face_.stylusUp(w.centreX, w.centreY);
  actions_.storedVolume = 70;
  face_.stylusDown(w.centreX, w.centreY - w.radius + 3);
  for (int dx = 1; dx <= 12; ++dx) face_.stylusMove(w.centreX + 2 * dx, w.centreY - w.radius + 4);
  face_.paint(screen_, false);
  EXPECT_TRUE(platform::savePng(screen_, picture("ring-held")));
  // The ring is held (its held picture is drawn) and turning it clockwise raised the volume.
  EXPECT_EQ(wheel->pressState, static_cast<int32_t>(skin::PressState::Pressed));
  const skin::SkinBitmap& held = wheel->bitmap(skin::picture::WheelFaceHeld);
  ASSERT_TRUE(held.loaded);
  EXPECT_GT(heldPixelsShown(screen_, *wheel), 0.8);
  ASSERT_FALSE(actions_.playerVolumes.empty());
  EXPECT_GT(actions_.playerVolumes.back(), 70);
  face_.stylusUp(w.centreX + 24, w.centreY - w.radius + 4);
  face_.paint(screen_, false);
}

// Updates painted by their passes end where a whole paint of the same state
// ends (no indicator goes off here, so no look is drawn over another).
TEST_P(DefaultFace, PartialPaintsAgreeWithAWholePaint) {
  face_.paint(screen_, false);
  face_.updateVolumeDisplay(35);
  face_.requestRedraw(redraw::Volume);
  face_.paint(screen_, false);
  face_.updatePositionDisplay(185000, 262000);
  face_.requestRedraw(redraw::Position);
  face_.updateClock();
  face_.requestRedraw(redraw::Clock);
  face_.paint(screen_, false);
  showTitleTexts(face_, u"/Music/Harbour Lights.mp3");
  face_.setIndicator(Indicator::RepeatOn, true);
  face_.requestIndicatorRedraw(Indicator::RepeatOn, redraw::TitleTexts | redraw::PlaylistControls);
  face_.paint(screen_, false);

  Surface whole(skin_.faceWidth(), skin_.faceHeight());
  face_.markFullRedraw();
  face_.paint(whole, false);
  EXPECT_EQ(differingPixels(screen_, whole), 0);
}

INSTANTIATE_TEST_SUITE_P(Skins, DefaultFace, testing::Values("default-240-320", "default-480-640"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });
