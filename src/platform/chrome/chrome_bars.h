#pragma once
// Drawing and hit-testing of the navigation bar (the active window's caption
// on the left, the clock and the close button on the right) and the soft-key
// bar. Internal to the platform.

#include <optional>
#include <string>

#include "platform/chrome/soft_keys.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

namespace qv::platform {

// 26 pixels at a screen width of 240, scaled with the width.
int barHeightForWidth(int screenWidth);

struct NavigationBarLook {
  std::u16string caption;
  std::u16string clock;  // "HH:MM"
  bool closePressed = false;
  bool done = false;  // the close button is a dialog's Done button: "ok" instead of a cross
};

// The close button's area within a navigation bar at bar.
Rect closeButtonRect(const Rect& bar);
void drawNavigationBar(Surface& target, const Rect& bar, const NavigationBarLook& look);

// Which button (0 left, 1 right) of a soft-key bar at bar holds point; -1 for none.
int softKeyAt(const Rect& bar, Point point);
// keys null draws an empty bar; pressed is the button shown held, -1 for none.
void drawSoftKeyBar(Surface& target, const Rect& bar, const SoftKeyBarSpec* keys, int pressed);

}  // namespace qv::platform
