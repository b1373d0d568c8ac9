#pragma once
// The face as the program shows it: the display tables bound to the skin's
// elements, the operations that fill them, and the paint that repaints the
// whole face or only the groups the redraw flags name.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <optional>
#include <string_view>

#include "face/display_tables.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::face {

class FaceDisplay {
 public:
  // skin outlives this object; it may be reloaded in place (then skinChanged).
  explicit FaceDisplay(skin::Skin& skin) : skin_(skin) {}

  skin::Skin& skin() { return skin_; }
  const skin::Skin& skin() const { return skin_; }
  const DisplayTables& tables() const { return tables_; }

  // Empties the tables (start-up). Nothing is drawn.
  void clearTables() { tables_.clear(); }
  // Stores a copy of the text. Nothing is drawn.
  void setText(TextSlot slot, std::u16string_view text) { tables_.setText(slot, text); }
  // Stores the value and redraws every slider bound to it into the face
  // buffer; the screen follows at the next paint that covers the slider.
  void setSliderValue(SliderValue index, double value);
  // Stores the flag. Nothing is drawn.
  void setIndicator(Indicator which, bool on) { tables_.setIndicator(which, on); }

  // VolumeText "85%" and VolumeValue 0.85 for a volume of 85.
  void updateVolumeDisplay(int32_t volume);
  // ProgressValue, ElapsedText and RemainingText for a position and duration in ms.
  void updatePositionDisplay(int32_t positionMs, int32_t durationMs);
  // ClockText "HH:MM" of the local time, or of the given hour and minute.
  void updateClock();
  void updateClock(int hour, int minute);

  // Redraws every slider into the face buffer from the tables (after a skin load).
  void redrawSliders();

  // Redraw flags (redraw:: bits) for the next paint. Adding nothing asks for nothing.
  void addRedraw(uint32_t flags) { redraw_.flags |= flags; }
  // As addRedraw with redraw::ChangedIndicator, naming the indicator whose
  // buttons and wheels that pass repaints.
  void addIndicatorRedraw(Indicator changed, uint32_t flags);
  // The next paint repaints the whole face.
  void markFullRedraw() { redraw_.fullRedrawPending = true; }
  const RedrawState& redrawState() const { return redraw_; }

  // The element a tap holds (or held last), for the held-wheel and
  // held-button passes; -1 for none.
  int32_t heldElement() const { return heldElement_; }
  void setHeldElement(int32_t index) { heldElement_ = index; }

  // Paints the face at the top left of target (the window's persistent client
  // picture): the whole face when a full redraw is pending or no flag is set,
  // otherwise only the groups the flags name, which relies on target still
  // holding the last paint. The flags are cleared afterwards. clearType is the
  // setting of that name.
  void paint(platform::Surface& target, bool clearType);

 private:
  skin::Skin& skin_;
  DisplayTables tables_;
  RedrawState redraw_;
  int32_t heldElement_ = -1;
};

}  // namespace qv::face
