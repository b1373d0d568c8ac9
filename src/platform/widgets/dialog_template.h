#pragma once
// Dialog templates: a caption, a font and a size in dialog units, and the
// controls with their ids, kinds, positions and sizes in dialog units. The
// types are literal so programs keep their templates as constexpr tables.
//
// A dialog unit is a quarter of the font's average character width across
// and an eighth of its line height down; for the 8-point font of a 240-pixel
// wide screen that is 1.5 by 1.625 pixels, scaled with the screen width.

#include <cstdint>
#include <span>
#include <string_view>

namespace qv::platform {

enum class ControlKind : uint8_t {
  Static,         // text, left-aligned or centred (kStyleCentred), wrapped
  Icon,           // a message icon; style is a MessageIcon value
  DropDownList,   // a closed box that opens its list; items are added at run time
  NumberField,    // single-line field that takes digits only
  EditField,      // single-line field that takes any typed text
  UpDown,         // up and down arrows that step the number of their buddy field
  Slider,         // horizontal slider without ticks
  CheckBox,       // a box that flips when pressed; two lines with kStyleMultiline
  Button,         // push button: pressing it sends its id as a command
  DefaultButton,  // push button that the action key presses from a field or slider
};

// Style bits of a control.
inline constexpr uint32_t kStyleCentred = 1;    // Static: centred lines
inline constexpr uint32_t kStyleMultiline = 2;  // CheckBox: its text wraps

// Id of controls that are never addressed (labels).
inline constexpr uint32_t kNoControlId = 0;

struct ControlTemplate {
  constexpr ControlTemplate() = default;
  constexpr ControlTemplate(ControlKind kind, uint32_t id, int x, int y, int width, int height,
                            std::u16string_view text = {}, uint32_t style = 0,
                            uint32_t buddy = kNoControlId)
      : kind(kind),
        id(id),
        x(x),
        y(y),
        width(width),
        height(height),
        text(text),
        style(style),
        buddy(buddy) {}

  ControlKind kind = ControlKind::Static;
  uint32_t id = kNoControlId;
  int x = 0;  // dialog units
  int y = 0;
  int width = 0;
  int height = 0;
  std::u16string_view text;
  uint32_t style = 0;
  uint32_t buddy = kNoControlId;  // UpDown: the id of the field it steps
};

struct DialogTemplate {
  uint32_t id = 0;
  std::u16string_view caption;
  // The face is the platform's own; the point size sets the dialog units and
  // the dialog's font height.
  std::u16string_view fontName;
  int pointSize = 8;
  int width = 0;  // dialog units
  int height = 0;
  std::span<const ControlTemplate> controls;
};

}  // namespace qv::platform
