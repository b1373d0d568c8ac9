#pragma once
// The soft-key bar of a window: two buttons with command ids and texts along
// the bottom of the screen. A press on a button (a click on the bar, or F1
// for the left and F2 for the right one) arrives at the owning window as
// MsgCommand with the button's id; a button with a menu opens it instead
// (soft_key_menu.h). User-interface thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

using Window = uint32_t;

struct MenuItem {
  uint32_t command = 0;
  std::u16string text;
  bool separator = false;
  bool checked = false;
  bool greyed = false;
};

struct SoftKey {
  SoftKey() = default;
  SoftKey(uint32_t command, std::u16string_view text) : command(command), text(text) {}
  SoftKey(uint32_t command, std::u16string_view text, std::vector<MenuItem> menu)
      : command(command), text(text), menu(std::move(menu)) {}

  uint32_t command = 0;
  std::u16string text;
  // The button's drop-down menu, when it has one (it may start empty).
  std::optional<std::vector<MenuItem>> menu;
};

// What a bar resource holds: the left button first.
struct SoftKeyBarSpec {
  std::array<SoftKey, 2> keys;
};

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
