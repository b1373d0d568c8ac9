#pragma once
// The stylus on the player face: a tap goes to the first element that takes
// it and follows the stylus until it is lifted. Buttons act on release,
// sliders set the volume or the position, and a wheel offers three buttons
// and a ring that is turned to change the volume, seek or choose an entry.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "face/face_actions.h"
#include "face/face_display.h"

namespace qv::face {

// The ring's arithmetic. Angles are radians around the wheel's centre, screen
// y growing downwards, so turning clockwise increases them.
namespace ring {
// A step of the stylus angle larger than this crossed the +-pi seam (9 o'clock).
inline constexpr double kSeamJump = 5.7;
inline constexpr double kPi = 3.141592653;
inline constexpr double kFullTurn = 6.283185306;
// A wheel's angle is brought back below this on release.
inline constexpr double kAngleLimit = 6.3;
// Volume percentage points per radian (about 63 a turn).
inline constexpr double kVolumePerRadian = 10.0;
// Seek milliseconds per radian (about 157 s a turn).
inline constexpr double kSeekMsPerRadian = 25000.0;
// Entries per radian, negated as the entry step subtracts it (one entry per 0.6 rad).
inline constexpr double kEntryStepFactor = -1.6666666666666667;
// Volume and seek act on every third move, and the wheel is redrawn as often.
inline constexpr int kMovesPerUpdate = 3;
// A seek ends at least this long before the end of the track.
inline constexpr int32_t kSeekEndMarginMs = 1000;

// trunc(total * 10 + start), limited to 0..100.
int32_t volumeAfter(double total, int32_t startVolume);
// trunc(total * 25000 + start) ms, limited to at most duration - 1000, then at least 0.
int32_t seekTargetAfter(double total, int32_t startMs, int32_t durationMs);
// start - trunc(total * kEntryStepFactor), wrapped into 0..count - 1 (count > 0).
int32_t entryAfter(double total, int32_t startEntry, int32_t count);
// A wheel angle brought into 0..kAngleLimit by whole turns.
double normalisedAngle(double angle);
}  // namespace ring

class FaceTouch {
 public:
  // display and actions outlive this object.
  FaceTouch(FaceDisplay& display, FaceActions& actions) : display_(display), actions_(actions) {}

  // Face coordinates in pixels. Each may change element states, the display
  // tables and the redraw flags, call the actions, and asks for a repaint
  // where something changed on screen.
  void stylusDown(int x, int y);
  void stylusMove(int x, int y);
  void stylusUp(int x, int y);
  // Ends a tap without its release (the menu opened over it, or the skin was
  // replaced): no command runs, pressed looks are cleared, the position timer
  // runs again if a drag had stopped it, and a wheel's angle is brought back
  // into range. No repaint is asked for.
  void cancelTap();
  bool tapInProgress() const { return mode_ != Mode::None; }

 private:
  enum class Mode { None, Ring, WheelButton, Button, Slider };

  bool takeWheel(int32_t index, int x, int y);
  bool takeSlider(int32_t index, int x);
  void takeButton(int32_t index);
  void grabRing(skin::SkinElement& wheel, int x, int y);

  void moveRing(int x, int y);
  void moveWheelButton(int x, int y);
  void moveButton(int x, int y);
  void moveSlider(int x);

  void releaseRing();
  void releaseWheelButton(int x, int y);
  void releaseButton(int x, int y);
  void releaseSlider();

  skin::SkinElement* heldElement();
  double sliderValueAt(const skin::SkinElement& slider, int x) const;
  bool seekAllowed() const;
  void showVolume(int32_t volume);
  void showPosition(int32_t positionMs, int32_t durationMs);
  void endTap();

  FaceDisplay& display_;
  FaceActions& actions_;

  Mode mode_ = Mode::None;
  int32_t held_ = -1;
  // Wheel button mode: the PressState value of the pressed zone.
  int32_t pressedZone_ = 0;

  // Ring mode.
  int32_t ringAction_ = 0;
  double startAngle_ = 0.0;
  double lastAngle_ = 0.0;
  int32_t turns_ = 0;
  double total_ = 0.0;  // radians since the grab, clockwise positive
  double savedAngle_ = 0.0;
  int32_t startVolume_ = 0;
  int32_t startPosition_ = 0;
  int32_t startEntry_ = 0;
  bool seeking_ = false;  // a Seek ring grabbed while playing or paused (timer 1 stopped)
  int volumeMoves_ = 0;
  int seekMoves_ = 0;
  int frameMoves_ = 0;

  // Slider mode: the slider drags the position (timer 1 stopped) or the volume.
  bool progressSlider_ = false;
};

}  // namespace qv::face
