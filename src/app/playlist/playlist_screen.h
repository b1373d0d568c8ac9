#pragma once
// What the playlist asks of the main window: the display tables it fills, the
// repaints it requests, the playlist editor's refresh and the album-art timer.
// The main window implements it; tests record the calls.
//
// Thread: user-interface thread only. None of these calls may call back into
// the playlist control.

#include <cstdint>
#include <string_view>

#include "face/display_tables.h"

namespace qv::app {

class PlaylistScreen {
 public:
  virtual ~PlaylistScreen() = default;
  // Copies the text into the slot; nothing is drawn yet.
  virtual void setText(face::TextSlot slot, std::u16string_view text) = 0;
  // Stores the value and redraws the sliders bound to it into the face picture.
  virtual void setSliderValue(face::SliderValue index, double value) = 0;
  // Stores the flag; nothing is drawn yet.
  virtual void setIndicator(face::Indicator which, bool on) = 0;
  // Adds face::redraw flags to the pending set and asks for a repaint (which
  // does nothing while the main window is not active).
  virtual void requestRedraw(uint32_t flags) = 0;
  // As requestRedraw with face::redraw::ChangedIndicator added, naming the
  // indicator whose buttons and wheels are repainted.
  virtual void requestIndicatorRedraw(face::Indicator changed, uint32_t flags) = 0;
  // When the playlist editor is shown: rebuild its rows and keep its selection in view.
  virtual void refreshPlaylistEditor() = 0;
  // (Re)starts the one-shot timer that shows the current entry's album art.
  virtual void startAlbumArtTimer(uint32_t ms) = 0;
};

}  // namespace qv::app
