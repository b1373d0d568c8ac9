#pragma once
// The soft-key bar of a window: two buttons with command ids and texts along
// the bottom of the screen. A press on a button (a click on the bar, or F1
// for the left and F2 for the right one) arrives at the owning window as
// MsgCommand with the button's id; a button with a menu opens it instead
// (soft_key_menu.h). User-interface thread only.

#include <string>
#include <string_view>

#include "platform/chrome/soft_keys.h"

namespace qv::platform {

// Gives the window a bar (replacing one it has). False when there is no such window.
bool createSoftKeyBar(Window owner, const SoftKeyBarSpec& layout);
bool hasSoftKeyBar(Window owner);
void destroySoftKeyBar(Window owner);
// position 0 is the left button, 1 the right one.
bool setSoftKeyText(Window owner, int position, std::u16string_view text);
std::u16string softKeyText(Window owner, int position);

// Heights in screen pixels: 26 at a screen width of 240, scaled with the width.
int softKeyBarHeight();
int navigationBarHeight();

}  // namespace qv::platform
