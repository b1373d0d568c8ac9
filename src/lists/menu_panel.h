#pragma once
// The skin-drawn pop-up menu laid over a frozen picture of its window: the
// main window's menu and the list window's menu mode. The owner keeps the
// ListModel and hands it to every call; the panel keeps its rectangle, the
// frozen backdrop and the state of the stylus gesture.
//
// Thread: user-interface thread only. Input operations that change something
// ask the window for a repaint (invalidate, no erase).

#include <cstdint>

#include "lists/list_model.h"
#include "lists/list_scrolling.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::lists {

class MenuPanel {
 public:
  MenuPanel() = default;
  // skin outlives the panel (a new skin is loaded into the same object); its
  // size, colours, metrics and icons are read live, so a skin of another
  // face size moves the panel at once.
  explicit MenuPanel(const skin::Skin& skin) : skin_(&skin) {}

  // The middle of the skin's face, leaving a twentieth on every side.
  platform::Rect rect() const;

  // The next draw freezes the window's picture as the backdrop.
  void prepareBackdrop();
  void freeBackdrop();
  bool backdropCaptured() const { return captured_; }

  // Paints the panel with the model's rows over the backdrop into the
  // window's picture (face size). The first draw after prepareBackdrop takes
  // that picture as the backdrop.
  void draw(const ListModel& model, bool clearType, platform::Surface& window);

  void press(ListModel& model, platform::Window window, int x, int y);
  void move(ListModel& model, platform::Window window, int x, int y);
  // A tap (a press that never became a drag) chooses the row under it (-1 for
  // none) and reports MenuEntryChosen.
  void release(ListModel& model, const ListOwnerCallback& callback, platform::Window window, int x,
               int y);
  // Down and Up move the selection, wrapping; Action reports MenuEntryChosen.
  // Returns whether the key was one of these.
  bool key(ListModel& model, const ListOwnerCallback& callback, platform::Window window,
           uint32_t key);
  void scrollIntoView(ListModel& model, platform::Window window);

 private:
  RowArea area() const;
  void captureBackdrop(const platform::Surface& window);

  const skin::Skin* skin_ = nullptr;
  platform::Surface backdrop_;  // the window's picture with the frame, while captured
  bool prepared_ = false;
  bool captured_ = false;
  Gesture gesture_;
};

}  // namespace qv::lists
