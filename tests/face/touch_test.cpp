// Taps on buttons, sliders and the wheel's buttons.

#include <gtest/gtest.h>

#include <vector>

#include "face/face_test_support.h"

using namespace qv;
using namespace qv::test;
using engine::PlayerState;
using face::SliderValue;
using face::TextSlot;
namespace redraw = face::redraw;

TEST(FaceTouch, ButtonSlidOffRunsNothingAndSlidBackOnRuns) {
  FaceFixture f;
  skin::SkinElement& button = f.element(el::PlayPause);
  f.face.stylusDown(16, 16);
  EXPECT_EQ(button.pressState, 1);
  EXPECT_EQ(f.flags(), redraw::HeldButton);
  EXPECT_EQ(f.face.display().heldElement(), static_cast<int32_t>(el::PlayPause));
  f.face.stylusMove(40, 60);
  EXPECT_EQ(button.pressState, 0);
  f.face.stylusUp(40, 60);
  EXPECT_TRUE(f.actions.commands.empty());
  EXPECT_FALSE(f.face.tapInProgress());

  f.face.stylusDown(16, 16);
  f.face.stylusMove(40, 60);
  f.face.stylusMove(17, 15);
  EXPECT_EQ(button.pressState, 1);
  f.face.stylusUp(17, 15);
  EXPECT_EQ(f.actions.commands, std::vector<int32_t>{6});
  EXPECT_EQ(button.pressState, 0);
  EXPECT_TRUE(f.flags() & redraw::HeldButton);
}

// The magenta corner of a button passes the tap on to the element beneath;
// the same spot on the opaque picture is the button's.
TEST(FaceTouch, MagentaCornerLetsTheTapThrough) {
  FaceFixture f;
  f.face.stylusDown(11, 11);
  EXPECT_EQ(f.face.display().heldElement(), static_cast<int32_t>(el::UnderCorner));
  EXPECT_EQ(f.element(el::PlayPause).pressState, 0);
  f.face.stylusUp(11, 11);
  EXPECT_EQ(f.actions.commands, std::vector<int32_t>{0});

  f.face.stylusDown(13, 13);
  f.face.stylusUp(13, 13);
  EXPECT_EQ(f.actions.commands, (std::vector<int32_t>{0, 6}));
  // Nothing under the point at all: nothing happens.
  const int repaints = f.actions.repaints;
  f.face.stylusDown(80, 70);
  EXPECT_FALSE(f.face.tapInProgress());
  EXPECT_EQ(f.actions.repaints, repaints);
}

// While stopped the progress slider ignores the tap, and the button under it
// is not tried either.
TEST(FaceTouch, ProgressSliderWhileStoppedIgnoresTheTap) {
  FaceFixture f;
  f.actions.duration = 100000;
  for (PlayerState state : {PlayerState::Stopped, PlayerState::Starting}) {
    f.actions.state = state;
    f.face.stylusDown(8, 102);
    f.face.stylusMove(30, 102);
    f.face.stylusUp(30, 102);
    EXPECT_FALSE(f.face.tapInProgress());
    EXPECT_TRUE(f.actions.seeks.empty());
    EXPECT_TRUE(f.actions.commands.empty());
    EXPECT_EQ(f.face.tables().sliderValue(SliderValue::ProgressValue), 0.0);
  }
  // A slider bound to another value never takes a tap.
  f.face.stylusDown(20, 114);
  EXPECT_FALSE(f.face.tapInProgress());
}

// While playing the drag freezes the position display (timer 1 stopped),
// shows the dragged position, and seeks once on release to no later than a
// second before the end.
TEST(FaceTouch, ProgressSliderDragSeeksOnceOnRelease) {
  FaceFixture f;
  f.actions.state = PlayerState::Playing;
  f.actions.duration = 200000;
  f.face.stylusDown(30, 103);  // (30 - 5) / 50 = 0.5
  EXPECT_FALSE(f.actions.positionTimer);
  EXPECT_DOUBLE_EQ(f.face.tables().sliderValue(SliderValue::ProgressValue), 0.5);
  EXPECT_EQ(f.flags(), redraw::Position);
  f.face.stylusMove(15, 103);  // 0.2
  EXPECT_EQ(f.face.tables().text(TextSlot::ElapsedText), u"00:40");
  EXPECT_EQ(f.face.tables().text(TextSlot::RemainingText), u"02:40");
  f.face.stylusMove(140, 10);  // far right and off the slider: 1.0
  EXPECT_TRUE(f.actions.seeks.empty());
  f.face.stylusUp(140, 10);
  EXPECT_EQ(f.actions.seeks, std::vector<int32_t>{199000});
  EXPECT_TRUE(f.actions.positionTimer);

  // Paused: seeks, but the position timer stays off.
  f.actions.state = PlayerState::Paused;
  f.actions.positionTimer = false;
  f.face.stylusDown(5, 103);
  f.face.stylusUp(5, 103);
  EXPECT_EQ(f.actions.seeks, (std::vector<int32_t>{199000, 0}));
  EXPECT_FALSE(f.actions.positionTimer);

  // A track shorter than a second seeks to its start, never before it.
  f.actions.duration = 400;
  f.face.stylusDown(50, 103);
  f.face.stylusUp(50, 103);
  EXPECT_EQ(f.actions.seeks.back(), 0);
}

TEST(FaceTouch, VolumeSliderSetsPlayerWhileDraggingAndStoresOnRelease) {
  FaceFixture f;
  f.face.stylusDown(70, 102);  // (70 - 60) / 40 = 0.25
  EXPECT_EQ(f.face.tables().text(TextSlot::VolumeText), u"25%");
  EXPECT_EQ(f.flags(), redraw::Volume);
  f.face.stylusMove(90, 102);
  EXPECT_EQ(f.face.tables().text(TextSlot::VolumeText), u"75%");
  EXPECT_EQ(f.actions.playerVolumes.back(), 75);
  EXPECT_TRUE(f.actions.storedVolumes.empty());
  f.face.stylusMove(99, 102);  // 39 / 40 = 0.975
  const int repaints = f.actions.repaints;
  f.face.stylusUp(99, 102);
  EXPECT_EQ(f.actions.storedVolumes, std::vector<int32_t>{97});
  EXPECT_EQ(f.actions.repaints, repaints);  // the release asks for no repaint
}

TEST(FaceTouch, WheelButtonsRunTheirCommandOnlyWhenReleasedInTheirZone) {
  FaceFixture f;
  skin::SkinElement& wheel = f.element(el::Wheel);
  struct Case {
    int x, y;
    int32_t pressState, command;
  };
  for (const Case& c : {Case{kWheelX, kWheelY, 2, 6}, Case{kWheelX - 20, kWheelY + 2, 3, 4},
                        Case{kWheelX + 20, kWheelY - 2, 4, 5}}) {
    f.actions.commands.clear();
    f.face.stylusDown(c.x, c.y);
    EXPECT_EQ(wheel.pressState, c.pressState);
    EXPECT_EQ(f.flags() & redraw::HeldWheel, redraw::HeldWheel);
    f.face.stylusUp(c.x, c.y);
    EXPECT_EQ(f.actions.commands, std::vector<int32_t>{c.command});
    EXPECT_EQ(wheel.pressState, 0);

    // Out to the ring and released there: pressed look off, no command.
    f.actions.commands.clear();
    f.face.stylusDown(c.x, c.y);
    f.face.stylusMove(kWheelX, kWheelY - 18);
    EXPECT_EQ(wheel.pressState, 0);
    f.face.stylusUp(kWheelX, kWheelY - 18);
    EXPECT_TRUE(f.actions.commands.empty());

    // Back into the zone before lifting: pressed again, and it runs.
    f.face.stylusDown(c.x, c.y);
    f.face.stylusMove(kWheelX, kWheelY - 18);
    f.face.stylusMove(c.x, c.y);
    EXPECT_EQ(wheel.pressState, c.pressState);
    f.face.stylusUp(c.x, c.y);
    EXPECT_EQ(f.actions.commands, std::vector<int32_t>{c.command});
  }
}

// The menu opening over a tap ends it without its release.
TEST(FaceTouch, CancelledTapRunsNothingAndRestoresWhatTheDragChanged) {
  FaceFixture f;
  f.face.stylusDown(16, 16);
  f.face.cancelTap();
  EXPECT_EQ(f.element(el::PlayPause).pressState, 0);
  f.face.stylusUp(16, 16);
  EXPECT_TRUE(f.actions.commands.empty());

  f.actions.storedVolume = 40;
  f.face.stylusDown(90, 102);
  f.face.stylusMove(95, 102);
  f.face.cancelTap();
  EXPECT_EQ(f.actions.playerVolumes.back(), 40);
  EXPECT_EQ(f.face.tables().text(TextSlot::VolumeText), u"40%");
  EXPECT_TRUE(f.actions.storedVolumes.empty());

  f.actions.state = PlayerState::Playing;
  f.actions.duration = 10000;
  f.face.stylusDown(30, 103);
  EXPECT_FALSE(f.actions.positionTimer);
  f.face.cancelTap();
  EXPECT_TRUE(f.actions.positionTimer);
  EXPECT_TRUE(f.actions.seeks.empty());
}
