/*
 * Holds the texts, slider values and indicator flags the skin's elements show. Each read and write
 * goes through inTable, so an index outside a table reads as an empty text, 0.0 or off, and a
 * write to it is dropped.
 */
#include "face/display_tables.h"

namespace qv::face {

namespace {
// Out-of-range reads return this by reference, so it must outlive every caller.
const std::u16string kNoText;

template <typename Table>
bool inTable(const Table& table, int32_t index) {
  // The negative test comes first, so -1 never casts to a huge size_t that could pass.
  return index >= 0 && static_cast<size_t>(index) < table.size();
}
}  // namespace

void DisplayTables::clear() {
  // Empties each string in place; the slot count stays fixed.
  for (std::u16string& text : texts_) text.clear();
  values_.fill(0.0);
  indicators_.fill(false);
}

const std::u16string& DisplayTables::text(int32_t slot) const {
  return inTable(texts_, slot) ? texts_[static_cast<size_t>(slot)] : kNoText;
}

double DisplayTables::sliderValue(int32_t index) const {
  return inTable(values_, index) ? values_[static_cast<size_t>(index)] : 0.0;
}

bool DisplayTables::indicator(int32_t index) const {
  return inTable(indicators_, index) && indicators_[static_cast<size_t>(index)];
}

void DisplayTables::setText(TextSlot slot, std::u16string_view text) {
  const auto index = static_cast<int32_t>(slot);
  if (inTable(texts_, index)) texts_[static_cast<size_t>(index)] = text;
}

void DisplayTables::setSliderValue(SliderValue index, double value) {
  const auto i = static_cast<int32_t>(index);
  if (inTable(values_, i)) values_[static_cast<size_t>(i)] = value;
}

void DisplayTables::setIndicator(Indicator which, bool on) {
  const auto i = static_cast<int32_t>(which);
  if (inTable(indicators_, i)) indicators_[static_cast<size_t>(i)] = on;
}

}  // namespace qv::face
