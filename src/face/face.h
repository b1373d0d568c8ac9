#pragma once
// The player face of the main window: the skin's background with its
// elements bound to the display tables, painted whole or by redraw groups,
// and operated with the stylus.
//
// Thread: user-interface thread only; nothing here is locked.
//
// How the main window uses it:
// - owns the skin::Skin and a FaceActions implementation, and one Face over them;
// - start-up: clearTables(), then the texts (the playlist's title texts,
//   face::titleTexts, through setText; updateVolumeDisplay, setSliderValue(ProgressValue, 0),
//   updateClock(), setText(ElapsedText/RemainingText, u"00:00"));
// - its PlaylistScreen: setText, setSliderValue, setIndicator, requestRedraw
//   and requestIndicatorRedraw map one to one onto the calls below;
// - timer 1: updatePositionDisplay(position, duration), requestRedraw(redraw::Position);
//   timer 5: updateClock(), requestRedraw(redraw::Clock);
//   volume keys and commands: updateVolumeDisplay(v), requestRedraw(redraw::Volume);
// - activation, background erase and closing the menu: markFullRedraw();
// - paint message with the menu closed: paint(*PaintScope(window).surface(), clearType);
// - stylus messages with the menu closed: stylusDown / stylusMove / stylusUp;
//   cancelTap() when the menu opens;
// - after the skin selector reloads the skin in place: skinChanged().

#include <cstdint>
#include <optional>
#include <string_view>

#include "face/display_tables.h"
#include "face/face_actions.h"
#include "face/face_display.h"
#include "face/face_touch.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::face {

class Face {
 public:
  // skin and actions outlive the face.
  Face(skin::Skin& skin, FaceActions& actions)
      : actions_(actions), display_(skin), touch_(display_, actions) {}
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // --- Display tables (nothing is drawn on screen until the next paint) ---
  void clearTables() { display_.clearTables(); }
  void setText(TextSlot slot, std::u16string_view text) { display_.setText(slot, text); }
  // Also redraws the sliders bound to index into the skin's face buffer.
  void setSliderValue(SliderValue index, double value) { display_.setSliderValue(index, value); }
  void setIndicator(Indicator which, bool on) { display_.setIndicator(which, on); }
  const DisplayTables& tables() const { return display_.tables(); }

  // --- Texts ---
  // VolumeText "%i%%" and VolumeValue volume * 0.01.
  void updateVolumeDisplay(int32_t volume) { display_.updateVolumeDisplay(volume); }
  // ProgressValue position / duration (0 for a duration of 0), ElapsedText and
  // RemainingText "MM:SS" with minutes unlimited (65:07).
  void updatePositionDisplay(int32_t positionMs, int32_t durationMs) {
    display_.updatePositionDisplay(positionMs, durationMs);
  }
  // ClockText "HH:MM" of the local time.
  void updateClock() { display_.updateClock(); }

  // --- Repaints ---
  // Adds redraw:: flags and asks for a repaint (FaceActions::repaint).
  void requestRedraw(uint32_t flags) {
    display_.addRedraw(flags);
    actions_.repaint();
  }
  // As requestRedraw with redraw::ChangedIndicator for the elements bound to changed.
  void requestIndicatorRedraw(Indicator changed, uint32_t flags) {
    display_.addIndicatorRedraw(changed, flags);
    actions_.repaint();
  }
  // The next paint repaints the whole face; no repaint is asked for.
  void markFullRedraw() { display_.markFullRedraw(); }
  // The paint message's work, with the menu closed: target is the window's
  // client picture, clearType the setting.
  void paint(platform::Surface& target, bool clearType) { display_.paint(target, clearType); }

  // After the skin was reloaded in place: ends a tap, redraws the sliders into
  // the new face buffer and marks a full redraw. (The album art is reloaded by
  // its own code.)
  void skinChanged() {
    touch_.cancelTap();
    display_.setHeldElement(-1);
    display_.redrawSliders();
    display_.markFullRedraw();
  }

  // --- Stylus (face pixels), with the menu closed ---
  void stylusDown(int x, int y) { touch_.stylusDown(x, y); }
  void stylusMove(int x, int y) { touch_.stylusMove(x, y); }
  void stylusUp(int x, int y) { touch_.stylusUp(x, y); }
  // The menu opened over a tap: it ends without its release.
  void cancelTap() { touch_.cancelTap(); }
  bool tapInProgress() const { return touch_.tapInProgress(); }

  FaceDisplay& display() { return display_; }
  const FaceDisplay& display() const { return display_; }

 private:
  FaceActions& actions_;
  FaceDisplay display_;
  FaceTouch touch_;
};

}  // namespace qv::face
