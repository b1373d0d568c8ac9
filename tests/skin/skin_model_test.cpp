// The skin model: decoded pictures, element kinds and layouts, hit tests and
// the tables with their defaults.

#include "skin/skin_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/colour.h"
#include "skin/skin_builders.h"

namespace qv::skin {
namespace {

using test::kBlue555;
using test::kRed555;
using test::smallSkinFile;

TEST(SkinModel, HoldsTheFileDecoded) {
  const Skin skin(smallSkinFile());
  ASSERT_TRUE(skin.hasFace());
  EXPECT_EQ(skin.faceWidth(), 40);
  EXPECT_EQ(skin.faceHeight(), 30);
  for (int y : {0, 17, 29}) {
    for (int x : {0, 5, 39}) {
      // The same pattern as the builder's background: x as the red field, y as the green field,
      // and 3 as blue.
      const uint16_t expected = static_cast<uint16_t>(((x & 31) << 10) | ((y & 31) << 5) | 3);
      EXPECT_EQ(skin.background().pixel555(x, y), expected);
      // The face buffer holds the same pixel converted to 5-6-5.
      EXPECT_EQ(skin.faceBuffer().row(y)[x], platform::pixel555To565(expected));
    }
  }
  // x of 40 is one past the 40-pixel width, so there is no pixel there.
  EXPECT_EQ(skin.background().pixel555(40, 0), std::nullopt);

  const std::vector<ElementKind> kinds = {ElementKind::Button, ElementKind::TextBox,
                                          ElementKind::Wheel, ElementKind::Slider,
                                          ElementKind::ArtBox};
  ASSERT_EQ(skin.elementCount(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(skin.element(i).kind(), kinds[i]);
    // New elements start unpressed with angle 0.
    EXPECT_EQ(skin.element(i).pressState, 0);
    EXPECT_EQ(skin.element(i).angle, 0.0);
  }

  const ButtonLayout button = skin.element(0).button();
  EXPECT_EQ(button.left, 2);
  // The button's parameters are {2, 3, 7, 5, 6}: left is 2, and the last value, 6, is the
  // PlayPause command.
  EXPECT_EQ(button.command, static_cast<int32_t>(Command::PlayPause));
  // The builder stores the red, green, blue and grey looks, and this is the blue one. (3, 2) is
  // not a corner, so the pixel is not magenta.
  EXPECT_EQ(skin.element(0).bitmap(picture::ButtonNormal + 2).pixel555(3, 2), kBlue555);
  EXPECT_FALSE(skin.element(0).bitmap(4).loaded);  // beyond the stored pictures

  // The parameters are {10, 2, 20, 8, 0, 7, 0x00FFFFFF, 1, 1, 1}. The colour is the seventh value,
  // and horizontal and bold come from the 1s after it.
  const TextBoxLayout text = skin.element(1).textBox();
  EXPECT_EQ(text.colour, 0x00FFFFFFu);
  EXPECT_EQ(text.horizontal, 1);
  EXPECT_TRUE(text.bold);

  // The parameters are {20, 19, 10, 4, 5, 6, 1, 2, 7, 8, 3, 2}: centre (20, 19), radius 10, centre
  // command 6, rings 1 and 2, dot circle radius 7, 8 dots, centre zone 3 and band 2.
  const WheelLayout wheel = skin.element(2).wheel();
  EXPECT_EQ(wheel.radius, 10);
  EXPECT_EQ(wheel.centreCommand, 6);
  EXPECT_EQ(wheel.upperRing, static_cast<int32_t>(RingAction::Volume));
  EXPECT_EQ(wheel.lowerRing, static_cast<int32_t>(RingAction::Seek));
  EXPECT_EQ(wheel.dotCount, 8);
  // The dot picture is the last of the wheel's 15 pictures, the 2 x 2 green one.
  EXPECT_EQ(skin.element(2).bitmap(picture::WheelDot).width, 2);

  const SliderLayout slider = skin.element(3).slider();
  EXPECT_TRUE(slider.thumb);
  EXPECT_EQ(slider.value, 0);

  // IconColumn picks 0x888888, the ninth stored colour, and ScrollMark picks the last stored
  // metric.
  EXPECT_EQ(skin.listColour(colour::IconColumn), 0x888888u);
  EXPECT_EQ(skin.listMetric(metric::ScrollMark), 0x00ABCDEF);
  EXPECT_EQ(skin.iconSize(), 4);
  ASSERT_EQ(skin.iconCount(), 3u);
  // Icon 1 is stored absent and gives null, just like indexes 3 and -1 outside the list.
  EXPECT_NE(skin.icon(0), nullptr);
  EXPECT_EQ(skin.icon(1), nullptr);  // absent
  ASSERT_NE(skin.icon(2), nullptr);
  EXPECT_EQ(skin.icon(2)->width, 5);
  EXPECT_EQ(skin.icon(3), nullptr);
  EXPECT_EQ(skin.icon(-1), nullptr);
}

TEST(SkinModel, BitFifteenIsIgnoredAndMagentaSurvivesAsTheKey) {
  SkinFile file = smallSkinFile();
  file.icons[0] = test::makePicture(2, 1, [](int x, int) {
    // Both pixels have bit 15 set; otherwise the first is magenta and the second red.
    return static_cast<uint16_t>(0x8000 | (x == 0 ? kMagenta555 : kRed555));
  });
  const Skin skin(file);
  const SkinBitmap& icon = *skin.icon(0);
  // pixel555 drops bit 15, so the magenta key is still recognised.
  EXPECT_EQ(icon.pixel555(0, 0), kMagenta555);
  EXPECT_EQ(icon.pixel555(1, 0), kRed555);
  EXPECT_FALSE(icon.opaqueAt(0, 0));
  EXPECT_TRUE(icon.opaqueAt(1, 0));
  // The drawing surface keeps the key colour as 5-6-5 magenta.
  EXPECT_EQ(icon.surface.row(0)[0], platform::kMagenta565);
}

TEST(SkinModel, ButtonHitsFollowTheMaskOfItsNormalPicture) {
  const Skin skin(smallSkinFile());
  const SkinElement& button = skin.element(0);  // 7 x 5 at (2, 3), magenta corners
  struct Case {
    int x, y;
    bool hit;
  };
  // The picture covers x 2 to 8 and y 3 to 7. Corners (2, 3) and (8, 7) are magenta and miss; edge
  // points (3, 3) and (8, 6) hit; (1, 5) and (9, 5) lie just outside.
  for (const Case c : {Case{2, 3, false}, Case{3, 3, true}, Case{8, 7, false}, Case{5, 5, true},
                       Case{9, 5, false}, Case{1, 5, false}, Case{8, 6, true}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(button.buttonHit(c.x, c.y), c.hit);
  }
  // The art box at x 30 with width 8 covers x 30 to 37, so x 38 misses.
  EXPECT_TRUE(skin.element(4).rectangleHit(30, 2));
  EXPECT_FALSE(skin.element(4).rectangleHit(38, 2));
}

TEST(SkinModel, WheelZonesByWholePixelDistance) {
  const Skin skin(smallSkinFile());
  const SkinElement& wheel = skin.element(2);  // centre (20, 19), R 10, centre 3, band 2
  struct Case {
    int x, y;
    WheelZone zone;
  };
  // Distance 2 from the centre is in the centre zone, but 3 is not. One row off the centre line,
  // like (26, 20), is Right or Left; two rows off, like (26, 21), falls in the ring. (28, 24) has
  // squared distance 89, below 100, and is in the ring. (29, 25) has 117 and (20, 9) is exactly 10
  // away, so both are outside.
  for (const Case c : {Case{20, 19, WheelZone::Centre}, Case{22, 19, WheelZone::Centre},
                       Case{23, 19, WheelZone::Right}, Case{17, 19, WheelZone::Left},
                       Case{26, 20, WheelZone::Right}, Case{14, 18, WheelZone::Left},
                       Case{26, 21, WheelZone::Ring}, Case{20, 28, WheelZone::Ring},
                       Case{20, 9, WheelZone::Outside}, Case{20, 29, WheelZone::Outside},
                       Case{29, 25, WheelZone::Outside}, Case{28, 24, WheelZone::Ring}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(wheel.wheelZone(c.x, c.y), c.zone);
  }
}

// Elements outside the format stay in their place, as Ignored. Elements that
// reach past the face are in it: they are drawn clipped.
TEST(SkinModel, ElementsOutsideTheFormatAreIgnored) {
  struct Case {
    std::string name;
    uint16_t kind;
    std::vector<int32_t> params;
    ElementKind expected;
  };
  // A kind needs its full parameter count and sizes within bounds: 5 for a button or art box, 6
  // for a slider, 10 for a text box, 12 for a wheel. Extra parameters, or reaching only past this
  // 40 x 30 face, do not make an element Ignored. A wheel radius of 0 or 32768 does.
  const std::vector<Case> cases = {
      {"button", 0, {0, 0, 5, 5, 6}, ElementKind::Button},
      {"button short of its command", 0, {0, 0, 5, 5}, ElementKind::Ignored},
      {"text box short of bold", 1, {0, 0, 5, 5, 0, 9, 0, 0, 0}, ElementKind::Ignored},
      {"text box wider than the face", 1, {0, 0, 41, 5, 0, 9, 0, 0, 0, 0}, ElementKind::TextBox},
      {"text box wider than any face",
       1,
       {0, 0, 1 << 20, 5, 0, 9, 0, 0, 0, 0},
       ElementKind::Ignored},
      {"text box of negative height", 1, {0, 0, 5, -1, 0, 9, 0, 0, 0, 0}, ElementKind::Ignored},
      {"wheel short of its band", 2, {20, 15, 10, 4, 5, 6, 1, 2, 7, 8, 3}, ElementKind::Ignored},
      {"wheel taller than the face",
       2,
       {20, 15, 16, 4, 5, 6, 1, 2, 7, 8, 3, 2},
       ElementKind::Wheel},
      {"wheel centred off the face",
       2,
       {-5, 40, 10, 4, 5, 6, 1, 2, 7, 8, 3, 2},
       ElementKind::Wheel},
      {"wheel of radius 32768",
       2,
       {20, 15, 32768, 4, 5, 6, 1, 2, 7, 8, 3, 2},
       ElementKind::Ignored},
      {"wheel of radius 0", 2, {20, 15, 0, 4, 5, 6, 1, 2, 7, 8, 3, 2}, ElementKind::Ignored},
      {"slider far off the face", 3, {1 << 20, 0, 5, 5, 0, 0}, ElementKind::Ignored},
      {"slider with extra parameters", 3, {0, 0, 5, 5, 0, 0, 99, 98}, ElementKind::Slider},
      {"art box with p4 = 1", 4, {0, 0, 5, 5, 1}, ElementKind::Ignored},
      {"art box", 4, {0, 0, 5, 5, 0}, ElementKind::ArtBox},
      {"art box past the face", 4, {30, 20, 50, 50, 0}, ElementKind::ArtBox},
      {"slider past the face", 3, {-10, 28, 60, 5, 0, 0}, ElementKind::Slider},
      {"unknown kind", 5, {0, 0, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}, ElementKind::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SkinFile file = smallSkinFile();
    // A plain art box follows, to show that the element under test keeps its place in the list
    // whatever its kind.
    file.elements = {{c.kind, {}, c.params}, {4, {}, {1, 1, 2, 2, 0}}};
    const Skin skin(file);
    ASSERT_EQ(skin.elementCount(), 2u);
    EXPECT_EQ(skin.element(0).kind(), c.expected);
    // storedKind keeps the kind number from the file even when the element is Ignored.
    EXPECT_EQ(skin.element(0).storedKind(), c.kind);
    EXPECT_EQ(skin.element(1).kind(), ElementKind::ArtBox);
    // Pictures an element lacks are absent.
    EXPECT_FALSE(skin.element(0).bitmap(0).loaded);
  }
}

TEST(SkinModel, CountsThatDriveDrawingAreBounded) {
  SkinFile file = smallSkinFile();
  file.elements[1].params[5] = 1 << 30;        // font height
  file.elements[2].params[8] = -(1 << 30);     // dot circle radius
  file.elements[2].params[9] = 2'000'000'000;  // dots
  // Values far out of range are clamped when the layouts are read. Font height becomes 512, the
  // dot circle radius becomes -20 for this wheel of radius 10, and the dot count becomes
  // kMaxWheelDots, or 0 when negative.
  const Skin skin(file);
  EXPECT_EQ(skin.element(1).textBox().fontHeight, 512);
  EXPECT_EQ(skin.element(2).wheel().dotCircleRadius, -20);
  EXPECT_EQ(skin.element(2).wheel().dotCount, kMaxWheelDots);
  file.elements[2].params[9] = -3;
  EXPECT_EQ(Skin(file).element(2).wheel().dotCount, 0);
}

}  // namespace
}  // namespace qv::skin
