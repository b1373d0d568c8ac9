#pragma once
// What a soft-key bar holds: two buttons with command ids and texts, each with
// an optional drop-down menu. The window system keeps one per window
// (platform/screen/soft_key_bar.h); the bars and menus are drawn from it here.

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

}  // namespace qv::platform
