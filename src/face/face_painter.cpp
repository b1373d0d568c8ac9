/*
 * Paints the face onto the window's kept client picture in one of two ways. With a full redraw
 * pending, or with no flag set, the face buffer is copied whole and the wheels, the active buttons
 * and then the text boxes are drawn over it. Otherwise each set redraw flag runs a pass that
 * restores or redraws only its own elements, in a fixed order, relying on the target still holding
 * the previous paint. The redraw state is cleared after either way.
 */
#include "face/face_painter.h"

#include <initializer_list>

#include "face/element_drawing.h"

namespace qv::face {

namespace {

using platform::Surface;
using skin::ElementKind;
using skin::SkinElement;

// Negative indices and indices of 64 or more read as unset, which also avoids a shift by 64 or
// more.
bool bitSet(uint64_t set, int32_t index) {
  return index >= 0 && index < 64 && (set >> index) & 1u;
}

// A wheel counts as bound when its left, right or centre command is in the set.
bool wheelBoundTo(const SkinElement& wheel, uint64_t indicators) {
  const skin::WheelLayout w = wheel.wheel();
  return bitSet(indicators, w.leftCommand) || bitSet(indicators, w.rightCommand) ||
         bitSet(indicators, w.centreCommand);
}

// Bits indexed by skin::Command number, used by the PlaylistControls pass.
constexpr uint64_t kPlaylistControls = (uint64_t{1} << static_cast<int>(skin::Command::Previous)) |
                                       (uint64_t{1} << static_cast<int>(skin::Command::Next)) |
                                       (uint64_t{1} << static_cast<int>(skin::Command::PlayPause));

// Holds only references, valid for one paintFace call.
class Painter {
 public:
  Painter(Surface& target, const FacePaint& paint) : target_(target), paint_(paint) {}

  void wholeFace() {
    const skin::Skin& skin = paint_.skin;
    // Copying the buffer restores the background together with the sliders and art boxes, which
    // live in the buffer.
    target_.copyFrom(skin.faceBuffer(), 0, 0);
    // Buttons in their normal look are part of the background picture; only
    // active ones are drawn over it.
    forEach([&](const SkinElement& e) {
      // Every wheel is drawn, while a button is drawn only when the indicator of its command is
      // on.
      if (e.kind() == ElementKind::Wheel) drawWheel(target_, e, paint_.tables);
      if (e.kind() == ElementKind::Button && paint_.tables.indicator(e.button().command))
        drawButton(target_, e, paint_.tables);
    });
    // The text boxes get a loop of their own, so they land over every wheel and button whatever
    // the element order.
    forEach([&](const SkinElement& e) {
      if (e.kind() == ElementKind::TextBox)
        drawTextOver(target_, e, paint_.tables, paint_.clearType);
    });
  }

  void passes(uint32_t flags, uint64_t changed) {
    // Wheels and buttons bound to a changed indicator are drawn by the last pass.
    const uint64_t laterPass = flags & redraw::ChangedIndicator ? changed : 0;
    // Null when no element has been held, or when the index is past the current skin's elements.
    const SkinElement* held = heldElement();
    if (flags & redraw::HeldWheel && held && held->kind() == ElementKind::Wheel &&
        !wheelBoundTo(*held, laterPass))
      drawWheel(target_, *held, paint_.tables);
    if (flags & redraw::PlaylistControls) controlsBoundTo(kPlaylistControls);
    if (flags & redraw::TitleTexts)
      texts(
          {static_cast<int32_t>(TextSlot::TitleText), static_cast<int32_t>(TextSlot::ArtistText)});
    // Art boxes are copied back from the face buffer rather than drawn anew.
    if (flags & redraw::ArtBoxes) {
      forEach([&](const SkinElement& e) {
        if (e.kind() != ElementKind::ArtBox) return;
        const skin::ArtBoxLayout a = e.artBox();
        showFromFaceBuffer(target_, paint_.skin.faceBuffer(),
                           platform::Rect::fromSize(a.left, a.top, a.width, a.height));
      });
    }
    if (flags & redraw::Volume) {
      // setSliderValue already drew these sliders into the face buffer, so this pass only copies
      // their areas out.
      sliders(static_cast<int32_t>(SliderValue::VolumeValue));
      texts({static_cast<int32_t>(TextSlot::VolumeText)});
    }
    if (flags & redraw::Position) {
      sliders(static_cast<int32_t>(SliderValue::ProgressValue));
      texts({static_cast<int32_t>(TextSlot::ElapsedText),
             static_cast<int32_t>(TextSlot::RemainingText)});
    }
    if (flags & redraw::Clock) texts({static_cast<int32_t>(TextSlot::ClockText)});
    // Skipped when the button's command is a changed indicator, since the final pass draws it
    // then.
    if (flags & redraw::HeldButton && held && held->kind() == ElementKind::Button &&
        !bitSet(laterPass, held->button().command))
      drawButton(target_, *held, paint_.tables);
    // Runs last, so the changed controls show over anything an earlier pass drew on them.
    if (flags & redraw::ChangedIndicator) controlsBoundTo(changed);
  }

 private:
  template <typename Visit>
  void forEach(Visit visit) const {
    // Visits the elements in skin order, so a later element draws over an earlier one where they
    // overlap.
    for (size_t i = 0; i < paint_.skin.elementCount(); ++i) visit(paint_.skin.element(i));
  }

  const SkinElement* heldElement() const {
    const int32_t held = paint_.heldElement;
    if (held < 0 || static_cast<size_t>(held) >= paint_.skin.elementCount()) return nullptr;
    return &paint_.skin.element(static_cast<size_t>(held));
  }

  // Buttons whose command, and wheels with one of whose three commands, is in the set.
  void controlsBoundTo(uint64_t commands) {
    // Each element is drawn at most once per call, even when several of its commands are in the
    // set.
    forEach([&](const SkinElement& e) {
      if (e.kind() == ElementKind::Button && bitSet(commands, e.button().command))
        drawButton(target_, e, paint_.tables);
      if (e.kind() == ElementKind::Wheel && wheelBoundTo(e, commands))
        drawWheel(target_, e, paint_.tables);
    });
  }

  void texts(std::initializer_list<int32_t> slots) {
    forEach([&](const SkinElement& e) {
      if (e.kind() != ElementKind::TextBox) return;
      const int32_t slot = e.textBox().slot;
      for (int32_t wanted : slots)
        if (slot == wanted) {
          // drawTextBox is given the face buffer, unlike drawTextOver in wholeFace, where the
          // background has just been copied to target.
          drawTextBox(target_, paint_.skin.faceBuffer(), e, paint_.tables, paint_.clearType);
          // Returning ends this element's visit, so a slot listed twice is still drawn only once.
          return;
        }
    });
  }

  // value is a SliderValue number; every slider bound to it is copied out.
  void sliders(int32_t value) {
    forEach([&](const SkinElement& e) {
      if (e.kind() == ElementKind::Slider && e.slider().value == value)
        showFromFaceBuffer(target_, paint_.skin.faceBuffer(), sliderArea(e));
    });
  }

  Surface& target_;
  const FacePaint& paint_;
};

}  // namespace

void paintFace(Surface& target, const FacePaint& paint, RedrawState& redraw) {
  Painter painter(target, paint);
  // Zero flags mean no pass was asked for, so a paint the system sends on its own repaints
  // everything.
  if (redraw.fullRedrawPending || redraw.flags == 0)
    painter.wholeFace();
  else
    painter.passes(redraw.flags, redraw.changedIndicators);
  // Each request is painted once; a flag added after this waits for the next paint.
  redraw.flags = 0;
  redraw.changedIndicators = 0;
  redraw.fullRedrawPending = false;
}

}  // namespace qv::face
