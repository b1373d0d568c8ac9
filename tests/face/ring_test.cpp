// The wheel's ring: its arithmetic, and turns of the stylus around it.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "face/face_test_support.h"

using namespace qv;
using namespace qv::test;
using engine::PlayerState;
using face::TextSlot;
namespace redraw = face::redraw;
namespace ring = face::ring;

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kDegree = kPi / 180;

// Moves the stylus from angle `from` to angle `to` (radians, not wrapped) in
// steps of about five degrees, returning the volume text after each move.
std::vector<std::u16string> turn(FaceFixture& f, double from, double to) {
  std::vector<std::u16string> texts;
  const int steps = std::max(1, static_cast<int>(std::abs(to - from) / (5 * kDegree)));
  for (int i = 1; i <= steps; ++i) {
    const platform::Point p = onWheel(from + (to - from) * i / steps);
    f.face.stylusMove(p.x, p.y);
    texts.push_back(f.face.tables().text(TextSlot::VolumeText));
  }
  return texts;
}

int percent(const std::u16string& text) {
  return std::stoi(std::string(text.begin(), text.end() - 1));
}

}  // namespace

TEST(RingArithmetic, RatesLimitsAndWrapping) {
  EXPECT_EQ(ring::volumeAfter(6.283185306, 20), 82);
  EXPECT_EQ(ring::volumeAfter(-0.25, 2), 0);
  EXPECT_EQ(ring::volumeAfter(1e9, 50), 100);
  EXPECT_EQ(ring::volumeAfter(-1e300, 50), 0);

  EXPECT_EQ(ring::seekTargetAfter(1.0, 10000, 200000), 35000);
  EXPECT_EQ(ring::seekTargetAfter(100.0, 10000, 200000), 199000);
  EXPECT_EQ(ring::seekTargetAfter(-1.0, 10000, 200000), 0);
  EXPECT_EQ(ring::seekTargetAfter(1.0, 0, 500), 0);  // shorter than the end margin
  EXPECT_EQ(ring::seekTargetAfter(1e12, 0, 2000000000), 1999999000);

  struct Case {
    double total;
    int32_t start, count, entry;
  };
  for (const Case& c :
       {Case{0.59, 0, 5, 0}, Case{0.61, 0, 5, 1}, Case{-0.61, 0, 5, 4},
        Case{6.283185306, 2, 5, 2 + 10 - 10}, Case{-12.0, 0, 3, 1},
        Case{1e9, 0, 7,
             0 + static_cast<int32_t>(static_cast<int64_t>(1e9 * 1.6666666666666667) % 7)}})
    EXPECT_EQ(ring::entryAfter(c.total, c.start, c.count), c.entry) << c.total;

  EXPECT_NEAR(ring::normalisedAngle(6.29), 6.29, 1e-12);  // up to 6.3 stays
  EXPECT_NEAR(ring::normalisedAngle(6.35), 6.35 - 6.283185306, 1e-12);
  EXPECT_NEAR(ring::normalisedAngle(-0.5), 6.283185306 - 0.5, 1e-12);
  EXPECT_NEAR(ring::normalisedAngle(20.0), 20.0 - 3 * 6.283185306, 1e-12);
}

// One full clockwise turn of a volume ring from 20 % ends at 82 %; the Player
// hears every third move, the setting is stored once, on release.
TEST(RingTurns, FullTurnOfTheVolumeRingFrom20Gives82) {
  FaceFixture f;
  f.actions.storedVolume = 20;
  const double start = -90 * kDegree;  // 12 o'clock: the upper ring, Volume
  const platform::Point p = onWheel(start);
  f.face.stylusDown(p.x, p.y);
  EXPECT_EQ(f.element(el::Wheel).pressState, 1);
  const std::vector<std::u16string> texts = turn(f, start, start + 2 * kPi);
  EXPECT_EQ(texts.back(), u"82%");
  EXPECT_EQ(f.actions.playerVolumes.size(), texts.size() / 3);
  EXPECT_TRUE(f.actions.storedVolumes.empty());
  EXPECT_NEAR(f.element(el::Wheel).angle, 6.283185306, 1e-9);
  f.face.stylusUp(p.x, p.y);
  EXPECT_EQ(f.actions.storedVolumes, std::vector<int32_t>{82});
  EXPECT_EQ(f.face.tables().text(TextSlot::VolumeText), u"82%");
  EXPECT_EQ(f.element(el::Wheel).pressState, 0);
  EXPECT_LT(f.element(el::Wheel).angle, 6.3);
  EXPECT_TRUE(f.flags() & redraw::Volume);
  EXPECT_TRUE(f.flags() & redraw::HeldWheel);
}

// At 9 o'clock the stylus angle jumps from pi to -pi; the volume goes on
// growing by small steps, clockwise and back again.
TEST(RingTurns, CrossingTheNineOClockSeamIsSmooth) {
  FaceFixture f(faceSkinFile(1, 1));  // Volume on both halves
  f.actions.storedVolume = 50;
  const double start = 150 * kDegree;  // 8 o'clock, below the centre line
  const platform::Point p = onWheel(start);
  f.face.stylusDown(p.x, p.y);
  const std::vector<std::u16string> there = turn(f, start, start + 60 * kDegree);  // to 10 o'clock
  int previous = 50;
  for (const std::u16string& text : there) {
    const int v = percent(text);
    EXPECT_GE(v, previous);
    EXPECT_LE(v - previous, 2);
    previous = v;
  }
  EXPECT_EQ(previous, 60);  // trunc(60 degrees * 10 / rad + 50) = 60.47
  const std::vector<std::u16string> back = turn(f, start + 60 * kDegree, start);
  EXPECT_EQ(back.back(), u"50%");
  f.face.stylusUp(p.x, p.y);
  EXPECT_EQ(f.actions.storedVolumes, std::vector<int32_t>{50});
}

// Anticlockwise from the first entry wraps to the last; the Player is left alone.
TEST(RingTurns, ChooseEntryWrapsFromTheFirstEntryToTheLast) {
  FaceFixture f(faceSkinFile(1, 0));  // ChooseEntry below the centre line
  f.actions.count = 5;
  f.actions.current = 0;
  f.actions.state = PlayerState::Playing;
  const double start = 90 * kDegree;  // 6 o'clock
  const platform::Point p = onWheel(start);
  f.face.stylusDown(p.x, p.y);
  platform::Surface screen(kFaceWidth, kFaceHeight);
  f.face.paint(screen, false);  // clears the grab's flags
  turn(f, start, start - 0.7);
  EXPECT_EQ(f.actions.chosen, std::vector<int32_t>{4});
  EXPECT_EQ(f.flags() & 0x043u, 0x043u);
  EXPECT_EQ(f.face.display().redrawState().changedIndicators, uint64_t{1} << 6);
  // Further on: 3, then back clockwise past the start to 1.
  turn(f, start - 0.7, start - 1.3);
  turn(f, start - 1.3, start + 0.7);
  EXPECT_EQ(f.actions.chosen, (std::vector<int32_t>{4, 3, 4, 0, 1}));
  f.face.stylusUp(p.x, p.y);
  EXPECT_TRUE(f.actions.commands.empty());
  EXPECT_TRUE(f.actions.seeks.empty());
  EXPECT_TRUE(f.actions.playerVolumes.empty());

  // An empty playlist: turning chooses nothing.
  f.actions.count = 0;
  f.actions.chosen.clear();
  f.face.stylusDown(p.x, p.y);
  turn(f, start, start - 2.0);
  f.face.stylusUp(p.x, p.y);
  EXPECT_TRUE(f.actions.chosen.empty());
}

// A Seek ring: 25 s per radian from the position at the grab, shown while
// turning and sought once on release; nothing while stopped.
TEST(RingTurns, SeekRingSeeksOnRelease) {
  FaceFixture f(faceSkinFile(2, 2));
  f.actions.state = PlayerState::Playing;
  f.actions.position = 10000;
  f.actions.duration = 300000;
  const double start = -90 * kDegree;
  const platform::Point p = onWheel(start);
  f.face.stylusDown(p.x, p.y);
  EXPECT_FALSE(f.actions.positionTimer);
  turn(f, start, 0.0);  // a quarter turn to 3 o'clock
  // trunc(pi / 2 * 25000 + 10000) = 49269 ms.
  EXPECT_EQ(f.face.tables().text(TextSlot::ElapsedText), u"00:49");
  EXPECT_EQ(f.face.tables().text(TextSlot::RemainingText), u"04:10");
  EXPECT_TRUE(f.actions.seeks.empty());
  const platform::Point end = onWheel(0.0);
  f.face.stylusUp(end.x, end.y);
  EXPECT_EQ(f.actions.seeks, std::vector<int32_t>{49269});
  EXPECT_TRUE(f.actions.positionTimer);

  f.actions.state = PlayerState::Stopped;
  f.actions.seeks.clear();
  f.face.stylusDown(p.x, p.y);
  turn(f, start, 0.0);
  f.face.stylusUp(end.x, end.y);
  EXPECT_TRUE(f.actions.seeks.empty());
  EXPECT_EQ(f.element(el::Wheel).pressState, 0);
}
