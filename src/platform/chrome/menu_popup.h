#pragma once
// An open soft-key menu: its layout above the soft-key bar, its drawing, and
// what the stylus and keys do in it. The items stay in the window's bar
// (soft_keys.h) and are passed in on every call, so changes to them show at
// once. Internal to the platform (the session owns the open one).

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/chrome/device_look.h"
#include "platform/chrome/soft_keys.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

namespace qv::platform {

class MenuPopup {
 public:
  // area: the screen between the two bars; position: the button's side.
  MenuPopup(Window owner, int position, const Rect& area);

  Window owner() const { return owner_; }
  int position() const { return position_; }

  enum class Outcome { Keep, Close, Choose };
  struct Result {
    Outcome outcome = Outcome::Keep;
    uint32_t command = 0;  // Choose
  };
  Result stylusDown(Point p, const std::vector<MenuItem>& items);
  Result stylusMove(Point p, const std::vector<MenuItem>& items);
  Result stylusUp(Point p, const std::vector<MenuItem>& items);
  // code: a key code or one of input_event.h's kKey* values.
  Result key(uint32_t code, const std::vector<MenuItem>& items);

  void draw(Surface& screen, const std::vector<MenuItem>& items) const;
  // Screen pixels of the first item with command, when it is in view.
  std::optional<Rect> itemRect(uint32_t command, const std::vector<MenuItem>& items) const;

 private:
  struct Layout {
    Rect frame;              // screen pixels
    Rect view;               // the part of frame the rows show in
    std::vector<Rect> rows;  // per item, relative to the top of the unscrolled list
    int height = 0;          // of all rows
  };
  Layout layout(const std::vector<MenuItem>& items) const;
  int itemAt(const Layout& l, Point p) const;
  void scrollTo(const Layout& l, int offset);
  void showItem(const Layout& l, int index);
  Result choose(const std::vector<MenuItem>& items, int index) const;

  Window owner_;
  int position_;
  Rect area_;
  LookMetrics metrics_;
  int highlight_ = -1;
  int scroll_ = 0;  // pixels of rows above the view
  bool held_ = false;
  bool dragging_ = false;
  int dragStartY_ = 0;
  int dragStartScroll_ = 0;
};

}  // namespace qv::platform
