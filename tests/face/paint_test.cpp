// The whole-face paint and the partial passes, compared on the composed
// surface before and after.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "face/element_drawing.h"
#include "face/face_painter.h"
#include "face/face_test_support.h"
#include "platform/graphics/png_writer.h"
#include "support/fixtures.h"

using namespace qv;
using namespace qv::test;
using face::Indicator;
using face::SliderValue;
using face::TextSlot;
using platform::Rect;
using platform::Surface;
namespace redraw = face::redraw;

namespace {

// Where an element shows on the face.
Rect areaOf(const skin::Skin& skin, size_t index) {
  const skin::SkinElement& e = skin.element(index);
  switch (e.kind()) {
    case skin::ElementKind::Button: {
      const skin::ButtonLayout b = e.button();
      const skin::SkinBitmap& b0 = e.bitmap(0);
      return Rect::fromSize(b.left, b.top, b0.width, b0.height);
    }
    case skin::ElementKind::TextBox: {
      const skin::TextBoxLayout t = e.textBox();
      return Rect::fromSize(t.left, t.top, t.width, t.height);
    }
    case skin::ElementKind::Wheel: {
      const skin::WheelLayout w = e.wheel();
      return Rect{w.centreX - w.radius, w.centreY - w.radius, w.centreX + w.radius,
                  w.centreY + w.radius};
    }
    case skin::ElementKind::Slider:
      return face::sliderArea(e);
    case skin::ElementKind::ArtBox: {
      const skin::ArtBoxLayout a = e.artBox();
      return Rect::fromSize(a.left, a.top, a.width, a.height);
    }
    default:
      return {};
  }
}

void setTexts(face::Face& face, const std::u16string& tag) {
  face.setText(TextSlot::TitleText, u"Title " + tag);
  face.setText(TextSlot::ArtistText, u"Artist " + tag);
  face.setText(TextSlot::VolumeText, tag + u"%");
  face.setText(TextSlot::ElapsedText, u"0" + tag + u":00");
  face.setText(TextSlot::RemainingText, u"1" + tag + u":00");
  face.setText(TextSlot::ClockText, tag + u":" + tag);
}

// State A painted whole, then state B in the tables without a paint: every
// element looks different in B.
struct TwoStates : FaceFixture {
  TwoStates() {
    setTexts(face, u"11");
    face.setSliderValue(SliderValue::ProgressValue, 0.2);
    face.setSliderValue(SliderValue::VolumeValue, 0.2);
    face.paint(screen, false);

    setTexts(face, u"88");
    face.setSliderValue(SliderValue::ProgressValue, 0.8);
    face.setSliderValue(SliderValue::VolumeValue, 0.8);
    for (Indicator i :
         {Indicator::AtFirst, Indicator::AtLast, Indicator::Playing, Indicator::ShuffleOn})
      face.setIndicator(i, true);
    element(el::PlayPause).pressState = 1;
    element(el::Wheel).pressState = 1;
    element(el::Wheel).angle = 0.3;
    // Album art drawn into the face buffer, as the art code does.
    skin.faceBuffer().fill(areaOf(skin, el::Art), platform::Colour{200, 100, 50});
  }

  // The whole face in state B.
  Surface wholeFace() {
    face::RedrawState whole;
    Surface s(kFaceWidth, kFaceHeight);
    face::paintFace(s, {skin, face.tables(), -1, false}, whole);
    return s;
  }

  Surface screen{kFaceWidth, kFaceHeight};
};

bool inAny(const std::vector<Rect>& rects, int x, int y) {
  for (const Rect& r : rects)
    if (r.contains({x, y})) return true;
  return false;
}

}  // namespace

// Each pass repaints exactly its group: outside the group's areas the screen
// is as before; inside them it shows what a whole paint of the new state
// shows, and something there did change.
TEST(FacePaint, PartialPassesRepaintOnlyTheirGroups) {
  struct Case {
    const char* name;
    uint32_t flags;
    int32_t changed;  // indicator, -1 for none
    int32_t held;
    std::vector<size_t> group;
  };
  const std::vector<Case> cases = {
      {"held wheel", redraw::HeldWheel, -1, el::Wheel, {el::Wheel}},
      {"title texts", redraw::TitleTexts, -1, -1, {el::Title, el::Artist}},
      {"held button", redraw::HeldButton, -1, el::PlayPause, {el::PlayPause}},
      {"volume", redraw::Volume, -1, -1, {el::Volume, el::VolumeText}},
      {"position", redraw::Position, -1, -1, {el::Progress, el::Elapsed, el::Remaining}},
      {"shuffle indicator", 0, 9, -1, {el::Shuffle}},
      {"playing indicator", 0, 6, -1, {el::PlayPause, el::Wheel}},
      {"clock", redraw::Clock, -1, -1, {el::Clock}},
      {"playlist controls", redraw::PlaylistControls, -1, -1, {el::PlayPause, el::Wheel}},
      {"art boxes", redraw::ArtBoxes, -1, -1, {el::Art}},
      {"held wheel and its indicator", redraw::HeldWheel, 6, el::Wheel, {el::PlayPause, el::Wheel}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TwoStates f;
    const Surface before = f.screen;
    const Surface expected = f.wholeFace();
    f.face.display().setHeldElement(c.held);
    if (c.changed >= 0)
      f.face.display().addIndicatorRedraw(static_cast<Indicator>(c.changed), c.flags);
    else
      f.face.display().addRedraw(c.flags);
    f.face.paint(f.screen, false);
    EXPECT_EQ(f.flags(), 0u);
    EXPECT_EQ(f.face.display().redrawState().changedIndicators, 0u);

    std::vector<Rect> areas;
    for (size_t i : c.group) areas.push_back(areaOf(f.skin, i));
    std::vector<int> changedIn(areas.size(), 0);
    int wrongOutside = 0, wrongInside = 0;
    for (int y = 0; y < kFaceHeight; ++y)
      for (int x = 0; x < kFaceWidth; ++x) {
        const auto now = f.screen.pixel(x, y);
        if (!inAny(areas, x, y)) {
          wrongOutside += now != before.pixel(x, y);
          continue;
        }
        wrongInside += now != expected.pixel(x, y);
        for (size_t a = 0; a < areas.size(); ++a)
          if (areas[a].contains({x, y}) && now != before.pixel(x, y)) ++changedIn[a];
      }
    EXPECT_EQ(wrongOutside, 0);
    EXPECT_EQ(wrongInside, 0);
    for (size_t a = 0; a < areas.size(); ++a)
      EXPECT_GT(changedIn[a], 0) << "element " << c.group[a];
  }
}

TEST(FacePaint, FullRedrawPendingOrNoFlagPaintsTheWholeFace) {
  TwoStates f;
  const Surface expected = f.wholeFace();
  f.face.display().addRedraw(redraw::Clock);
  f.face.markFullRedraw();
  f.face.paint(f.screen, false);
  EXPECT_EQ(f.flags(), 0u);
  EXPECT_FALSE(f.face.display().redrawState().fullRedrawPending);
  for (int y = 0; y < kFaceHeight; ++y)
    for (int x = 0; x < kFaceWidth; ++x) ASSERT_EQ(f.screen.pixel(x, y), expected.pixel(x, y));

  // No flag at all after a paint: the next paint is whole again.
  f.screen.fill(platform::kBlack);
  f.face.paint(f.screen, false);
  EXPECT_EQ(f.screen.pixel(80, 60), expected.pixel(80, 60));
}

// In the whole paint, buttons whose indicator is off are left to the
// background, pressed or not; lit ones show their active looks.
TEST(FacePaint, WholeFaceDrawsOnlyLitButtons) {
  FaceFixture f;
  Surface screen(kFaceWidth, kFaceHeight);
  f.element(el::PlayPause).pressState = 1;
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(16, 16), colour555(kBackground555));
  f.face.setIndicator(Indicator::Playing, true);
  f.face.markFullRedraw();
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(16, 16), colour555(kLooks555[3]));
  f.element(el::PlayPause).pressState = 0;
  f.face.markFullRedraw();
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(16, 16), colour555(kLooks555[2]));
  // The magenta corner shows what lies beneath.
  EXPECT_EQ(screen.pixel(11, 11), colour555(kBackground555));
}

// A PlayPause button shows b2 while the entry plays and b0 after a pause,
// b0 drawn over b2 by the indicator pass.
TEST(FacePaint, PlayPauseLookFollowsPlaying) {
  FaceFixture f;
  Surface screen(kFaceWidth, kFaceHeight);
  f.face.setIndicator(Indicator::Playing, true);
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(16, 16), colour555(kLooks555[2]));
  EXPECT_EQ(screen.pixel(kWheelX, kWheelY), colour555(kLooks555[2]));  // the wheel's centre

  f.face.setIndicator(Indicator::Playing, false);
  f.face.display().addIndicatorRedraw(Indicator::Playing, redraw::TitleTexts);
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(16, 16), colour555(kLooks555[0]));
  EXPECT_EQ(screen.pixel(kWheelX, kWheelY), colour555(kLooks555[0]));
}

// Elements that reach past the face are drawn as far as the face goes.
TEST(FacePaint, ElementsReachingPastTheFaceAreDrawnClipped) {
  skin::SkinFile file = faceSkinFile();
  file.elements[el::Wheel].params[0] = 150;  // the square reaches 15 pixels past both edges
  file.elements[el::Wheel].params[1] = 110;
  file.elements[el::Title].params[0] = 100;  // 100 wide from x 100 on a face 160 wide
  file.elements[el::Title].params[2] = 100;
  FaceFixture f(file);
  ASSERT_EQ(f.element(el::Wheel).kind(), skin::ElementKind::Wheel);
  ASSERT_EQ(f.element(el::Title).kind(), skin::ElementKind::TextBox);
  f.face.setText(TextSlot::TitleText, u"Title");
  Surface screen(kFaceWidth, kFaceHeight);
  f.face.paint(screen, false);
  EXPECT_TRUE(platform::savePng(screen, buildDir() + "/face-clipped.png"));

  EXPECT_EQ(screen.pixel(150, 110), colour555(kLooks555[0]));  // centre button
  EXPECT_EQ(screen.pixel(127, 110), colour555(kLooks555[0]));  // left button
  EXPECT_EQ(screen.pixel(150, 92), colour555(kWheelFace555));
  EXPECT_EQ(screen.pixel(150, 90), colour555(kDot555));         // 270 degrees
  EXPECT_EQ(screen.pixel(127, 87), colour555(kBackground555));  // outside the disc
  const auto titlePixels = [&screen] {
    int lit = 0;
    for (int y = 5; y < 19; ++y)
      for (int x = 100; x < kFaceWidth; ++x) lit += screen.pixel(x, y) != colour555(kBackground555);
    return lit;
  };
  const int lit = titlePixels();
  EXPECT_GT(lit, 20);

  // The title pass draws the same clipped text over the face buffer.
  screen.fill(platform::Colour{0, 0, 0});
  f.face.requestRedraw(face::redraw::TitleTexts);
  f.face.paint(screen, false);
  EXPECT_EQ(titlePixels(), lit);

  // A wheel far larger than the face: only the part on the face is drawn.
  file.elements[el::Wheel].params[0] = 80;
  file.elements[el::Wheel].params[1] = 60;
  file.elements[el::Wheel].params[2] = 30000;
  FaceFixture huge(file);
  ASSERT_EQ(huge.element(el::Wheel).kind(), skin::ElementKind::Wheel);
  huge.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(80, 60), colour555(kLooks555[0]));  // the centre button, 16 x 16
  EXPECT_EQ(screen.pixel(71, 60), colour555(kBackground555));
}

// The wheel: face or held face, dots on their circle at the wheel's angle,
// buttons in their looks.
TEST(FacePaint, WheelPictures) {
  FaceFixture f;
  Surface screen(kFaceWidth, kFaceHeight);
  f.face.paint(screen, false);
  // 8 dots on a circle of 20 pixels, 3 x 3 each, top left at
  // (trunc(20 cos t + R - 1), trunc(20 sin t + R - 1)) in the wheel's square.
  EXPECT_EQ(screen.pixel(kWheelX, kWheelY + 20), colour555(kDot555));       // 90 degrees
  EXPECT_EQ(screen.pixel(kWheelX + 14, kWheelY + 14), colour555(kDot555));  // 45 degrees
  EXPECT_EQ(screen.pixel(kWheelX - 1, kWheelY - 20), colour555(kDot555));   // 270 degrees
  EXPECT_EQ(screen.pixel(kWheelX + 10, kWheelY - 18), colour555(kWheelFace555));
  EXPECT_EQ(screen.pixel(kWheelX - 23, kWheelY), colour555(kLooks555[0]));  // left button
  EXPECT_EQ(screen.pixel(kWheelX + 22, kWheelY),
            colour555(kLooks555[0]));                                  // right button, over dot 0
  EXPECT_EQ(screen.pixel(kWheelX, kWheelY), colour555(kLooks555[0]));  // centre button
  EXPECT_EQ(screen.pixel(kWheelX - 24, kWheelY - 24), colour555(kBackground555));  // corner

  // Turned by half a dot step, held, left button lit, then also pressed.
  skin::SkinElement& wheel = f.element(el::Wheel);
  wheel.angle = 6.283185306 / 16;
  wheel.pressState = 1;
  f.face.setIndicator(Indicator::AtFirst, true);
  f.face.markFullRedraw();
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(kWheelX + 10, kWheelY - 18), colour555(kWheelHeld555));
  EXPECT_EQ(screen.pixel(kWheelX, kWheelY + 20), colour555(kWheelHeld555));
  EXPECT_EQ(screen.pixel(kWheelX + 18, kWheelY + 7), colour555(kDot555));  // dot 0 at 22.5 degrees
  EXPECT_EQ(screen.pixel(kWheelX - 23, kWheelY), colour555(kLooks555[2]));
  wheel.pressState = 3;
  f.face.markFullRedraw();
  f.face.paint(screen, false);
  EXPECT_EQ(screen.pixel(kWheelX - 23, kWheelY), colour555(kLooks555[3]));
  EXPECT_EQ(screen.pixel(kWheelX + 10, kWheelY - 18), colour555(kWheelFace555));
}
