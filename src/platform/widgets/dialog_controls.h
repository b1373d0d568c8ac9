#pragma once
// The controls of a running dialog: their state, the conversion of a template
// from dialog units to pixels, the rules of their values, and their drawing.
// Internal to the platform (dialog.cpp, message_box.cpp). User-interface
// thread only.

#include <optional>
#include <string>
#include <vector>

#include "platform/chrome/device_look.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "platform/widgets/dialog_template.h"

namespace qv::platform {

// Typing stops at these lengths unless the program sets a limit.
inline constexpr size_t kEditLimit = 255;
inline constexpr size_t kNumberLimit = 10;

struct Control {
  ControlKind kind = ControlKind::Static;
  uint32_t id = kNoControlId;
  uint32_t style = 0;
  Rect rect;  // content pixels
  std::u16string text;
  std::optional<Font> font;  // replaces the dialog's font
  size_t limit = kEditLimit;
  int textInsetRight = 0;  // fields: the part an attached up-down covers
  bool checked = false;
  std::vector<std::u16string> items;
  int selection = -1;
  int32_t minimum = 0;
  int32_t maximum = 100;
  int32_t step = 1;
  int32_t position = 0;
  uint32_t buddy = kNoControlId;

  bool focusable() const;
  bool isField() const {
    return kind == ControlKind::NumberField || kind == ControlKind::EditField;
  }
  bool isButton() const {
    return kind == ControlKind::Button || kind == ControlKind::DefaultButton;
  }
  // position clamped to the range.
  int32_t clamp(int64_t value) const;
};

// What a template becomes on a screen of screenWidth pixels.
struct DialogLayout {
  std::u16string caption;
  Size content;  // pixels covered by the controls' area
  std::vector<Control> controls;
  Font font;
};

DialogLayout layoutFromTemplate(const DialogTemplate& dialogTemplate, int screenWidth);

// A signed decimal number with blanks around it; none when empty, not a
// number or outside 32 bits.
std::optional<int32_t> parseNumber(std::u16string_view text);

// A slider's thumb travel in content pixels.
struct SliderGeometry {
  int left = 0;   // thumb centre at the minimum
  int right = 0;  // thumb centre at the maximum
  int centreY = 0;
  int thumb = 0;  // diameter
};
SliderGeometry sliderGeometry(const Control& slider, const LookMetrics& metrics);
int32_t sliderValueAt(const Control& slider, int x, const LookMetrics& metrics);

// font, or a font up to a sixth smaller of the same kind, in which text fits
// width: list choices are shown whole where they can be.
Font fittingFont(const Font& font, std::u16string_view text, int width);

// +1 for the upper (up) half of an up-down control, -1 for the lower.
int upDownPartAt(const Control& upDown, Point point);

struct ControlLook {
  bool focused = false;
  bool pressed = false;
  int pressedPart = 0;  // up-down: the half held
};

void drawControl(Surface& target, const Control& control, const ControlLook& state,
                 const Font& dialogFont, const LookMetrics& metrics);

}  // namespace qv::platform
