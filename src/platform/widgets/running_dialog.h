#pragma once
// The Dialog object behind a running dialog window, shared by the code that
// runs it and the calls that read and change its controls.

#include <algorithm>
#include <vector>

#include "platform/screen/device_services.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/dialog_window.h"

namespace qv::platform::detail {

class Dialog {
 public:
  Dialog(DialogLayout layout, DialogProcedure procedure)
      : layout_(std::move(layout)), procedure_(std::move(procedure)), metrics_(screenSize().width) {
    fitFieldsToUpDowns();
  }

  intptr_t run(Window owner, uintptr_t param);
  intptr_t handle(uint32_t message, uintptr_t first, intptr_t second);
  void attach(Window window) { window_ = window; }
  void detach();

  void end(intptr_t result);
  void setFullScreen();
  Control* control(uint32_t id);
  // Something shown changed.
  void changed() { invalidate(window_); }
  void focus(int index, bool scroll);
  uint32_t focusedId() const { return focus_ >= 0 ? controls()[focus_].id : kNoControlId; }
  int indexOf(uint32_t id) const;
  Rect screenRectOf(uint32_t id) const;
  void setUpDownPosition(Control& upDown, int32_t position);
  const Font& font() const { return layout_.font; }

 private:
  enum class Hold { None, Control, Slider, List, ScrollBar, Drag, Swallowed };
  struct ListGeometry {
    Rect rect;  // client pixels
    int visible = 0;
  };

  std::vector<Control>& controls() { return layout_.controls; }
  const std::vector<Control>& controls() const { return layout_.controls; }

  // Geometry.
  // A field's text stops where an attached up-down covers it.
  void fitFieldsToUpDowns();
  void arrange();
  void captureBackdrop(Window below);
  int titleHeight() const { return metrics_.fontHeight() + 2 * metrics_.scale(7); }
  int contentHeight() const { return std::max(layout_.content.height, viewport_.height()); }
  int maxScroll() const { return std::max(0, layout_.content.height - viewport_.height()); }
  bool scrollable() const { return maxScroll() > 0; }
  void scrollTo(int y);
  void scrollIntoView(int index);
  Rect scrollBarArea() const;
  Rect toClient(const Rect& content) const {
    return content.offset(viewport_.left, viewport_.top - scroll_);
  }
  Point toContent(Point client) const {
    return {client.x - viewport_.left, client.y - viewport_.top + scroll_};
  }
  int hit(Point client) const;
  ListGeometry listGeometry() const;
  int listItemAt(Point client) const;
  int itemHeight() const { return metrics_.fontHeight() + metrics_.scale(10); }

  // Painting.
  void paint();
  void paintFrame(Surface& target);
  void paintScrollBar(Surface& target);
  void paintList(Surface& target);
  ControlLook lookOf(int index) const;

  // Input.
  void stylusDown(Point p);
  void stylusMove(Point p);
  void stylusUp(Point p);
  void pressControl(int index, Point p);
  void releaseControl(int index);
  void key(uint32_t code);
  void listKey(uint32_t code);
  void sideways(int direction);
  void activate(int index);
  void typed(char16_t unit);
  void erase();

  // What controls do.
  intptr_t callProcedure(uint32_t message, uintptr_t first, intptr_t second);
  void command(uintptr_t first);
  void notify(int index, uint32_t code) { command(packCommand(controls()[index].id, code)); }
  void click(int index);
  void step(int upDownIndex, int direction);
  void setSlider(int index, int32_t value);
  void select(int index, int item);
  int buddyOf(int upDownIndex) const;
  int upDownOf(int fieldIndex) const;
  void moveFocus(int direction);
  void openList(int index);
  void closeList();
  void moveListHighlight(int to);

  DialogLayout layout_;
  DialogProcedure procedure_;
  LookMetrics metrics_;
  Window window_ = kNoWindow;
  bool fullScreen_ = false;
  bool arranged_ = false;
  bool ended_ = false;
  intptr_t result_ = 0;
  int focus_ = -1;

  Rect card_;      // client pixels: the card, or the whole client when full screen
  Rect viewport_;  // client pixels: where the content shows
  int scroll_ = 0;
  Surface backdrop_;
  Surface content_;

  Hold hold_ = Hold::None;
  int held_ = -1;
  int heldPart_ = 0;
  bool heldInside_ = false;
  int dragStartY_ = 0;
  int dragStartScroll_ = 0;

  int list_ = -1;  // the control whose list is open
  int listHighlight_ = -1;
  int listFirst_ = 0;
};

// The dialog shown in a window, or none. User-interface thread only.
Dialog* findDialog(Window window);

}  // namespace qv::platform::detail
