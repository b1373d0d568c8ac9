#pragma once
// The soft-key bar of a window: two buttons with command ids and texts along
// the bottom of the screen. A press on a button (a click on the bar, or F1
// for the left and F2 for the right one) arrives at the owning window as
// MsgCommand with the button's id. User-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::platform {

using Window = uint32_t;

struct SoftKey {
  uint32_t command = 0;
  std::u16string text;
};

// What a bar resource holds: the left button first.
struct SoftKeyBarSpec {
  std::array<SoftKey, 2> keys;
};

// Gives the window a bar (replacing one it has). False when there is no such window.
bool createSoftKeyBar(Window owner, const SoftKeyBarSpec& spec);
bool hasSoftKeyBar(Window owner);
void destroySoftKeyBar(Window owner);
// position 0 is the left button, 1 the right one.
bool setSoftKeyText(Window owner, int position, std::u16string_view text);
std::u16string softKeyText(Window owner, int position);

// Heights in screen pixels: 26 at a screen width of 240, scaled with the width.
int softKeyBarHeight();
int navigationBarHeight();

}  // namespace qv::platform
