#pragma once
// The names a skin's JSON source gives to element kinds, parameters,
// pictures, table entries and icons, and the symbolic values of parameters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::sk2tool {

// How a parameter's value is written in JSON.
enum class ValueType {
  Number,
  Command,      // "PlayPause"
  TextSlot,     // "TitleText"
  SliderValue,  // "ProgressValue"
  RingAction,   // "Volume"
  HAlign,       // "left", "centre", "right"
  VAlign,       // "top", "centre", "bottom"
  Flag,         // true / false
  Colour,       // "#rrggbb" for 0x00BBGGRR
};

struct ParamName {
  const char* name;
  ValueType type;
  bool scaled;  // a length in pixels, multiplied by build's --scale
};

struct KindNames {
  const char* name;
  std::vector<ParamName> params;
  std::vector<const char*> pictures;
};

// Kinds 0..4; none for other stored kinds.
const KindNames* kindNames(uint16_t kind);
std::optional<uint16_t> kindByName(std::string_view name);

// List colours 0..9 and metrics 0..7; entries beyond are "colourN" / "metricN".
const std::vector<ParamName>& colourNames();
const std::vector<ParamName>& metricNames();
// Icons 0..38; beyond, "iconN".
const std::vector<const char*>& iconNames();

// The name of table entry index; names holds the named ones.
std::string entryName(const std::vector<ParamName>& names, size_t index, const char* prefix);
std::string iconName(size_t index);
// The index a name stands for, or none.
std::optional<size_t> entryIndex(const std::vector<ParamName>& names, std::string_view name,
                                 const char* prefix);
std::optional<size_t> iconIndex(std::string_view name);

// Symbol for value, or none when it has no name of that type.
std::optional<std::string> symbolFor(ValueType type, int64_t value);
// Value of a symbol of that type, or none.
std::optional<int64_t> valueOfSymbol(ValueType type, std::string_view symbol);

// "#rrggbb" and the stored 0x00BBGGRR.
std::string colourText(uint32_t value);
std::optional<uint32_t> colourValue(std::string_view text);

}  // namespace qv::sk2tool
