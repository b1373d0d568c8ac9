/*
 * Turns stylus down, move and up events into taps on the face's wheels, sliders and buttons. A
 * down picks the first element hit and records a mode and the held index, and the move and up
 * handlers follow them until endTap. The element is looked up again by index on every event, so a
 * reloaded skin ends the tap quietly. Ring drags build a total angle across the atan2 seam and map
 * it through the ring helpers onto a volume, a seek target or a playlist entry. Tables and redraw
 * flags go through FaceDisplay, and Player and playlist effects go through FaceActions.
 */
#include "face/face_touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "face/display_texts.h"

namespace qv::face {

namespace {

using engine::PlayerState;
using skin::ElementKind;
using skin::PressState;
using skin::SkinElement;

// Press states are stored as int32 in SkinElement::pressState.
constexpr int32_t kNoPress = static_cast<int32_t>(PressState::None);
constexpr int32_t kPressed = static_cast<int32_t>(PressState::Pressed);

// A double truncated towards zero into int64, limited to the int32 range first
// so that no conversion overflows.
int64_t truncated(double value) {
  // NaN would make the cast undefined. After clamping, the cast drops the fraction: 2.9 gives 2,
  // -2.9 gives -2, and 1e12 gives the int32 maximum.
  if (std::isnan(value)) return 0;
  return static_cast<int64_t>(std::clamp(value, double{std::numeric_limits<int32_t>::min()},
                                         double{std::numeric_limits<int32_t>::max()}));
}

// The PressState value of the wheel zone a point lies in; 0 for the ring and outside.
int32_t buttonZone(skin::WheelZone zone) {
  switch (zone) {
    case skin::WheelZone::Centre:
      return static_cast<int32_t>(PressState::WheelCentre);
    case skin::WheelZone::Left:
      return static_cast<int32_t>(PressState::WheelLeft);
    case skin::WheelZone::Right:
      return static_cast<int32_t>(PressState::WheelRight);
    default:
      return kNoPress;
  }
}

// Any zone other than left and right maps to the centre command.
int32_t zoneCommand(const skin::WheelLayout& w, int32_t zone) {
  switch (static_cast<PressState>(zone)) {
    case PressState::WheelLeft:
      return w.leftCommand;
    case PressState::WheelRight:
      return w.rightCommand;
    default:
      return w.centreCommand;
  }
}

// Radians from the wheel centre in atan2's range, -π to π, jumping by a full turn where the stylus
// crosses the left of the centre row.
double stylusAngle(const skin::WheelLayout& w, int x, int y) {
  return std::atan2(static_cast<double>(y) - w.centreY, static_cast<double>(x) - w.centreX);
}

}  // namespace

namespace ring {

// The turned angle is scaled and added to the volume held at the down, then clamped. Past either
// end the value holds until the total turns back within range.
int32_t volumeAfter(double total, int32_t startVolume) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(truncated(total * kVolumePerRadian + startVolume), 0, 100));
}

// The target stops kSeekEndMarginMs short of the duration and is never negative, so a duration
// shorter than the margin gives 0.
int32_t seekTargetAfter(double total, int32_t startMs, int32_t durationMs) {
  int64_t target = truncated(total * kSeekMsPerRadian + startMs);
  target = std::min<int64_t>(target, int64_t{durationMs} - kSeekEndMarginMs);
  return static_cast<int32_t>(std::max<int64_t>(target, 0));
}

// A positive total moves to lower entries, and the modulo wraps while staying non-negative.
// Example: from entry 0 of 5, a step of 1 gives -1, and ((-1 % 5) + 5) % 5 = 4. An empty playlist
// gives 0.
int32_t entryAfter(double total, int32_t startEntry, int32_t count) {
  if (count <= 0) return 0;
  const int64_t entry = startEntry - truncated(total * kEntryStepFactor);
  return static_cast<int32_t>(((entry % count) + count) % count);
}

// Brings a turned wheel angle back to the range 0..kAngleLimit after a drag; infinities and NaN
// become 0.
double normalisedAngle(double angle) {
  if (!std::isfinite(angle)) return 0.0;
  // Far out of range only after thousands of turns; fold it in one step.
  if (std::abs(angle) > 1e6) angle = std::fmod(angle, kFullTurn);
  while (angle > kAngleLimit) angle -= kFullTurn;
  while (angle < 0) angle += kFullTurn;
  return angle;
}

}  // namespace ring

// --- Down ---

void FaceTouch::stylusDown(int x, int y) {
  // A tap whose release never came (two downs in a row) ends first.
  cancelTap();
  // Elements are tried in skin order, and the first one that takes the tap wins; a repaint is
  // asked for only then.
  skin::Skin& skin = display_.skin();
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    const SkinElement& e = skin.element(i);
    const auto index = static_cast<int32_t>(i);
    switch (e.kind()) {
      case ElementKind::Wheel:
        if (!takeWheel(index, x, y)) continue;
        break;
      case ElementKind::Slider:
        if (!e.rectangleHit(x, y)) continue;
        // A slider that cannot be tapped now still ends the search.
        if (!takeSlider(index, x)) return;
        break;
      case ElementKind::Button:
        if (!e.buttonHit(x, y)) continue;
        takeButton(index);
        break;
      // Other kinds, such as text boxes and art boxes, never take a tap.
      default:
        continue;
    }
    actions_.repaint();
    return;
  }
}

// Any zone but Outside takes the tap: the ring starts a drag, while the centre, left and right
// zones act as buttons pressed in place.
bool FaceTouch::takeWheel(int32_t index, int x, int y) {
  SkinElement& wheel = display_.skin().element(static_cast<size_t>(index));
  const skin::WheelZone zone = wheel.wheelZone(x, y);
  if (zone == skin::WheelZone::Outside) return false;
  held_ = index;
  display_.setHeldElement(index);
  if (zone == skin::WheelZone::Ring) {
    grabRing(wheel, x, y);
  } else {
    mode_ = Mode::WheelButton;
    pressedZone_ = buttonZone(zone);
    // The zone is stored as the wheel's press state, which moveWheelButton compares against.
    wheel.pressState = pressedZone_;
  }
  display_.addRedraw(redraw::HeldWheel);
  return true;
}

void FaceTouch::grabRing(SkinElement& wheel, int x, int y) {
  const skin::WheelLayout w = wheel.wheel();
  mode_ = Mode::Ring;
  // A press at or above the centre row takes the upper ring's action; a press below it takes the
  // lower ring's.
  ringAction_ = y <= w.centreY ? w.upperRing : w.lowerRing;
  wheel.pressState = kPressed;
  // Reset on every grab, so a seek from an earlier drag cannot carry into a volume or entry drag.
  seeking_ = false;
  switch (static_cast<skin::RingAction>(ringAction_)) {
    case skin::RingAction::Volume:
      startVolume_ = actions_.volume();
      volumeMoves_ = 0;
      break;
    case skin::RingAction::Seek:
      // When seeking is not allowed, seeking_ stays false and the whole drag seeks nothing.
      if (seekAllowed()) {
        startPosition_ = actions_.playerPosition();
        seekMoves_ = 0;
        seeking_ = true;
        // The position display would fight the drag.
        actions_.stopPositionTimer();
      }
      break;
    case skin::RingAction::ChooseEntry:
      startEntry_ = actions_.entryCount() > 0 ? actions_.currentEntry() : 0;
      break;
  }
  // savedAngle_ keeps the wheel's drawn angle, so the drag turns the wheel on from where it last
  // stopped.
  startAngle_ = lastAngle_ = stylusAngle(w, x, y);
  total_ = 0.0;
  turns_ = 0;
  frameMoves_ = 0;
  savedAngle_ = wheel.angle;
}

bool FaceTouch::takeSlider(int32_t index, int x) {
  const SkinElement& slider = display_.skin().element(static_cast<size_t>(index));
  const int32_t bound = slider.slider().value;
  // Only the progress and volume sliders can be tapped; any other bound value refuses the tap.
  if (bound == static_cast<int32_t>(SliderValue::ProgressValue)) {
    if (!seekAllowed()) return false;
    // Stopped before moveSlider shows the touched position, so timer 1 cannot overwrite it.
    actions_.stopPositionTimer();
    progressSlider_ = true;
  } else if (bound == static_cast<int32_t>(SliderValue::VolumeValue)) {
    progressSlider_ = false;
  } else {
    return false;
  }
  mode_ = Mode::Slider;
  held_ = index;
  display_.setHeldElement(index);
  // The texts follow from the first touch, so a tap without a move shows
  // what its release sets.
  moveSlider(x);
  return true;
}

void FaceTouch::takeButton(int32_t index) {
  mode_ = Mode::Button;
  held_ = index;
  display_.setHeldElement(index);
  display_.skin().element(static_cast<size_t>(index)).pressState = kPressed;
  display_.addRedraw(redraw::HeldButton);
}

// --- Move ---

void FaceTouch::stylusMove(int x, int y) {
  if (mode_ == Mode::None) return;
  // The held element is gone or has changed kind, as after a skin reload, so the tap ends without
  // any release action.
  if (!heldElement()) {
    endTap();
    return;
  }
  switch (mode_) {
    case Mode::Ring:
      moveRing(x, y);
      break;
    case Mode::WheelButton:
      moveWheelButton(x, y);
      break;
    case Mode::Button:
      moveButton(x, y);
      break;
    case Mode::Slider:
      // Sliders repaint on every move, while rings throttle their repaints.
      moveSlider(x);
      actions_.repaint();
      break;
    case Mode::None:
      break;
  }
}

void FaceTouch::moveRing(int x, int y) {
  SkinElement& wheel = *heldElement();
  const double a = stylusAngle(wheel.wheel(), x, y);
  const double step = a - lastAngle_;
  // A step larger than kSeamJump is taken as crossing the atan2 seam, so turns_ counts the full
  // turns.
  if (step > ring::kSeamJump)
    --turns_;
  else if (step < -ring::kSeamJump)
    ++turns_;
  lastAngle_ = a;
  // Example: from a start of 3.0 to -3.1, with the step of -6.1 counted as a seam crossing, turns_
  // becomes 1 and total_ = 2π - 6.1 ≈ 0.18.
  total_ = turns_ * 2 * ring::kPi + (a - startAngle_);

  bool redrawn = false;
  switch (static_cast<skin::RingAction>(ringAction_)) {
    case skin::RingAction::ChooseEntry: {
      const int32_t count = actions_.entryCount();
      if (count <= 0) break;
      const int32_t entry = ring::entryAfter(total_, startEntry_, count);
      // chooseEntry runs only when the entry actually changes, not on every move.
      if (entry == actions_.currentEntry()) break;
      actions_.chooseEntry(entry);
      // The indicators follow the chosen entry, so Playing is named for their buttons and wheels,
      // alongside the title texts and the wheel.
      display_.addIndicatorRedraw(Indicator::Playing, redraw::TitleTexts | redraw::HeldWheel);
      redrawn = true;
      break;
    }
    case skin::RingAction::Volume: {
      // The display follows every move, but the Player and the redraw are updated only every
      // kMovesPerUpdate moves.
      const int32_t volume = ring::volumeAfter(total_, startVolume_);
      showVolume(volume);
      if (++volumeMoves_ == ring::kMovesPerUpdate) {
        volumeMoves_ = 0;
        actions_.setPlayerVolume(volume);
        display_.addRedraw(redraw::Volume);
        redrawn = true;
      }
      break;
    }
    case skin::RingAction::Seek: {
      // Nothing happens if the drag began without seeking or the Player has since stopped; the
      // seek itself waits for the release.
      if (!seeking_ || !seekAllowed()) break;
      const int32_t duration = actions_.playerDuration();
      showPosition(ring::seekTargetAfter(total_, startPosition_, duration), duration);
      if (++seekMoves_ == ring::kMovesPerUpdate) {
        seekMoves_ = 0;
        display_.addRedraw(redraw::Position);
        redrawn = true;
      }
      break;
    }
  }

  // The angle is normalised only at the release.
  wheel.angle = savedAngle_ + total_;
  if (++frameMoves_ == ring::kMovesPerUpdate) {
    frameMoves_ = 0;
    display_.addRedraw(redraw::HeldWheel);
    redrawn = true;
  }
  // A move asks for one repaint at most, covering every group flagged above.
  if (redrawn) actions_.repaint();
}

void FaceTouch::moveWheelButton(int x, int y) {
  SkinElement& wheel = *heldElement();
  const int32_t zone = buttonZone(wheel.wheelZone(x, y));
  bool changed = false;
  // The press state toggles as the stylus leaves or re-enters the zone pressed first, and a
  // repaint follows only a change.
  if (zone == pressedZone_ && wheel.pressState == kNoPress) {
    wheel.pressState = pressedZone_;
    changed = true;
  } else if (zone != pressedZone_ && wheel.pressState != kNoPress) {
    wheel.pressState = kNoPress;
    changed = true;
  }
  if (!changed) return;
  display_.addRedraw(redraw::HeldWheel);
  actions_.repaint();
}

void FaceTouch::moveButton(int x, int y) {
  SkinElement& button = *heldElement();
  const bool hit = button.buttonHit(x, y);
  bool changed = false;
  if (hit && button.pressState == kNoPress) {
    button.pressState = kPressed;
    changed = true;
  } else if (!hit && button.pressState == kPressed) {
    button.pressState = kNoPress;
    changed = true;
  }
  if (!changed) return;
  display_.addRedraw(redraw::HeldButton);
  actions_.repaint();
}

// Sets the slider's value from x and shows what it means; no repaint.
void FaceTouch::moveSlider(int x) {
  // stylusMove checks the held element, and takeSlider sets held_ and mode_ before calling this,
  // so the element is there.
  const double value = sliderValueAt(*heldElement(), x);
  if (progressSlider_) {
    display_.setSliderValue(SliderValue::ProgressValue, value);
    const double duration = actions_.playerDuration();
    // Example: a duration of 200000 ms at value 0.25 shows 50 seconds elapsed and 150 seconds
    // remaining.
    display_.setText(TextSlot::ElapsedText, formatTime(truncated(duration * value * 0.001)));
    display_.setText(TextSlot::RemainingText,
                     formatTime(truncated((1 - value) * duration * 0.001)));
    display_.addRedraw(redraw::Position);
  } else {
    display_.setSliderValue(SliderValue::VolumeValue, value);
    // A value of 0.857 gives a volume of 85. The Player hears it at once, but the setting is
    // stored only at the release.
    const auto volume = static_cast<int32_t>(truncated(value * 100));
    display_.setText(TextSlot::VolumeText, volumeText(volume));
    actions_.setPlayerVolume(volume);
    display_.addRedraw(redraw::Volume);
  }
}

// --- Up ---

void FaceTouch::stylusUp(int x, int y) {
  if (mode_ == Mode::None) return;
  if (!heldElement()) {
    endTap();
    return;
  }
  switch (mode_) {
    case Mode::Ring:
      releaseRing();
      break;
    case Mode::WheelButton:
      releaseWheelButton(x, y);
      break;
    case Mode::Button:
      releaseButton(x, y);
      break;
    case Mode::Slider:
      releaseSlider();
      break;
    case Mode::None:
      break;
  }
  // Ends the mode even when the release did nothing.
  endTap();
}

void FaceTouch::releaseRing() {
  SkinElement& wheel = *heldElement();
  switch (static_cast<skin::RingAction>(ringAction_)) {
    case skin::RingAction::Volume: {
      const int32_t volume = ring::volumeAfter(total_, startVolume_);
      // Stored only here; the moves handed their volumes to the Player alone.
      actions_.setVolume(volume);
      // The last moves may not have been painted yet.
      showVolume(volume);
      display_.addRedraw(redraw::Volume);
      break;
    }
    case skin::RingAction::Seek:
      // Checked again, since the Player may have stopped during the drag; then no seek is made and
      // timer 1 stays stopped.
      if (seeking_ && seekAllowed()) {
        const int32_t duration = actions_.playerDuration();
        const int32_t target = ring::seekTargetAfter(total_, startPosition_, duration);
        actions_.seek(target);
        showPosition(target, duration);
        display_.addRedraw(redraw::Position);
        if (actions_.playerState() == PlayerState::Playing) actions_.startPositionTimer();
      }
      break;
    case skin::RingAction::ChooseEntry:
      // The entry was already chosen during the moves.
      break;
  }
  // The total may have turned the wheel many times; folding it keeps the stored angle small.
  wheel.angle = ring::normalisedAngle(wheel.angle);
  wheel.pressState = kNoPress;
  display_.addRedraw(redraw::HeldWheel);
  actions_.repaint();
}

void FaceTouch::releaseWheelButton(int x, int y) {
  {
    const SkinElement& wheel = *heldElement();
    // The command runs only if the stylus is released inside the zone it first pressed.
    if (buttonZone(wheel.wheelZone(x, y)) == pressedZone_)
      actions_.runCommand(zoneCommand(wheel.wheel(), pressedZone_));
  }
  // The command may have changed the skin's elements; look the wheel up again.
  if (SkinElement* wheel = heldElement()) wheel->pressState = kNoPress;
  display_.addRedraw(redraw::HeldWheel);
  actions_.repaint();
}

void FaceTouch::releaseButton(int x, int y) {
  {
    const SkinElement& button = *heldElement();
    if (button.buttonHit(x, y)) actions_.runCommand(button.button().command);
  }
  if (SkinElement* button = heldElement()) button->pressState = kNoPress;
  display_.addRedraw(redraw::HeldButton);
  actions_.repaint();
}

// Sets no redraw flag and asks for no repaint.
void FaceTouch::releaseSlider() {
  if (progressSlider_) {
    // The value comes from the table the moves filled, not from the release point.
    const double value = display_.tables().sliderValue(SliderValue::ProgressValue);
    const int32_t duration = actions_.playerDuration();
    int64_t target = truncated(duration * value);
    // Example: a duration of 200000 at value 1.0 gives 200000, which is capped kSeekEndMarginMs
    // short of the end.
    target = std::min<int64_t>(target, int64_t{duration} - ring::kSeekEndMarginMs);
    if (seekAllowed()) actions_.seek(static_cast<int32_t>(std::max<int64_t>(target, 0)));
    if (actions_.playerState() == PlayerState::Playing) actions_.startPositionTimer();
  } else {
    const double value = display_.tables().sliderValue(SliderValue::VolumeValue);
    // Clamped again to 0..100 before the setting is stored.
    actions_.setVolume(static_cast<int32_t>(std::clamp<int64_t>(truncated(value * 100), 0, 100)));
  }
}

// --- Cancel ---

void FaceTouch::cancelTap() {
  if (mode_ == Mode::None) return;
  SkinElement* element = heldElement();
  if (element) {
    element->pressState = kNoPress;
    // A ring angle is folded here as it is at a release.
    if (mode_ == Mode::Ring) element->angle = ring::normalisedAngle(element->angle);
  }
  // The drag kinds are told apart by the mode and by the flags set when the drag began.
  const bool positionDrag =
      (mode_ == Mode::Ring && seeking_) || (mode_ == Mode::Slider && progressSlider_);
  const bool volumeDrag =
      (mode_ == Mode::Ring && ringAction_ == static_cast<int32_t>(skin::RingAction::Volume)) ||
      (mode_ == Mode::Slider && !progressSlider_);
  // A position drag stopped timer 1, which restarts only if the Player is playing.
  if (positionDrag && actions_.playerState() == PlayerState::Playing) actions_.startPositionTimer();
  if (volumeDrag) {
    // The drag handed the Player volumes that were never stored.
    actions_.setPlayerVolume(actions_.volume());
    display_.updateVolumeDisplay(actions_.volume());
  }
  endTap();
  // Marks a full redraw but asks for no repaint; the next paint shows the restored face.
  display_.markFullRedraw();
}

// --- Helpers ---

SkinElement* FaceTouch::heldElement() {
  skin::Skin& skin = display_.skin();
  if (held_ < 0 || static_cast<size_t>(held_) >= skin.elementCount()) return nullptr;
  SkinElement& element = skin.element(static_cast<size_t>(held_));
  // The kind must match the mode, so a reloaded skin with a different element at the index gives
  // null, not a wrong element.
  const ElementKind wanted = mode_ == Mode::Ring || mode_ == Mode::WheelButton ? ElementKind::Wheel
                             : mode_ == Mode::Button                           ? ElementKind::Button
                                                     : ElementKind::Slider;
  return element.kind() == wanted ? &element : nullptr;
}

double FaceTouch::sliderValueAt(const SkinElement& slider, int x) const {
  const skin::SliderLayout s = slider.slider();
  // A zero or negative width would divide by zero, so such a slider reads 0.
  if (s.width <= 0) return 0.0;
  // Example: with left 10 and width 100, x = 60 gives 0.5, and x = 5 is clamped to 0.
  return std::clamp((static_cast<double>(x) - s.left) / s.width, 0.0, 1.0);
}

// Seeking is allowed only while the Player is playing or paused.
bool FaceTouch::seekAllowed() const {
  const PlayerState state = actions_.playerState();
  return state == PlayerState::Playing || state == PlayerState::Paused;
}

void FaceTouch::showVolume(int32_t volume) {
  display_.setText(TextSlot::VolumeText, volumeText(volume));
  display_.setSliderValue(SliderValue::VolumeValue, volume * 0.01);
}

void FaceTouch::showPosition(int32_t positionMs, int32_t durationMs) {
  display_.updatePositionDisplay(positionMs, durationMs);
}

// Only the mode is cleared; held_ and the display's held element stay, so the next paint can
// redraw the released element through the held passes.
void FaceTouch::endTap() {
  mode_ = Mode::None;
}

}  // namespace qv::face
