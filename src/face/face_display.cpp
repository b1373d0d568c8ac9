/*
 * Fills the display tables for the main window's timers, keys and taps, and keeps the skin's face
 * buffer in step with them. A slider value is drawn into the buffer as soon as it is set, while
 * texts and indicators only wait in the tables. The paint then hands the tables, the held element
 * and the redraw state to paintFace.
 */
#include "face/face_display.h"

#include "face/display_texts.h"
#include "face/element_drawing.h"
#include "face/face_painter.h"
#include "platform/screen/device_services.h"

namespace qv::face {

// Several slider elements may share one value, so every slider bound to the index is redrawn, not
// just the first.
void FaceDisplay::setSliderValue(SliderValue index, double value) {
  tables_.setSliderValue(index, value);
  const auto bound = static_cast<int32_t>(index);
  for (size_t i = 0; i < skin_.elementCount(); ++i) {
    const skin::SkinElement& e = skin_.element(i);
    if (e.kind() == skin::ElementKind::Slider && e.slider().value == bound)
      drawSliderIntoFaceBuffer(skin_, e, value);
  }
}

// The face buffer of a reloaded skin lacks the sliders, so each one is drawn again from the value
// the tables kept.
void FaceDisplay::redrawSliders() {
  for (size_t i = 0; i < skin_.elementCount(); ++i) {
    const skin::SkinElement& e = skin_.element(i);
    if (e.kind() == skin::ElementKind::Slider)
      drawSliderIntoFaceBuffer(skin_, e, tables_.sliderValue(e.slider().value));
  }
}

void FaceDisplay::updateVolumeDisplay(int32_t volume) {
  setText(TextSlot::VolumeText, volumeText(volume));
  setSliderValue(SliderValue::VolumeValue, volume * 0.01);
}

// Example: a position of 65000 ms in a duration of 130000 ms gives a progress of 0.5, with 65
// seconds elapsed and 65 remaining.
void FaceDisplay::updatePositionDisplay(int32_t positionMs, int32_t durationMs) {
  // A duration of 0 (nothing loaded, or not known yet) shows an empty bar.
  setSliderValue(SliderValue::ProgressValue,
                 durationMs != 0 ? static_cast<double>(positionMs) / durationMs : 0.0);
  // Integer division truncates, so 1999 ms still shows as 1 second.
  setText(TextSlot::ElapsedText, formatTime(positionMs / 1000));
  // Subtracting in int64 keeps extreme inputs from overflowing int32.
  setText(TextSlot::RemainingText,
          formatTime((static_cast<int64_t>(durationMs) - positionMs) / 1000));
}

void FaceDisplay::updateClock() {
  const platform::LocalTime now = platform::localTime();
  updateClock(now.hour, now.minute);
}

void FaceDisplay::updateClock(int hour, int minute) {
  setText(TextSlot::ClockText, clockText(hour, minute));
}

void FaceDisplay::addIndicatorRedraw(Indicator changed, uint32_t flags) {
  const auto index = static_cast<int32_t>(changed);
  // An index outside 0..63 records no bit, but the ChangedIndicator flag is still set below.
  if (index >= 0 && index < 64) redraw_.changedIndicators |= uint64_t{1} << index;
  redraw_.flags |= flags | redraw::ChangedIndicator;
}

void FaceDisplay::paint(platform::Surface& target, bool clearType) {
  paintFace(target, FacePaint{skin_, tables_, heldElement_, clearType}, redraw_);
}

}  // namespace qv::face
