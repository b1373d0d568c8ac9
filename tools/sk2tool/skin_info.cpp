/*
 * Prints a plain-text account of a skin: face size, a warning when the file is cut short, and each
 * stored element with its named and typed parameters or the reason the player drops it. It also
 * prints picture load counts, the list colour and metric tables, icons and trailing bytes. Values
 * come from the stored file. The player's model is consulted only to learn which elements became
 * Ignored and which icons it lacks. Names, value types and symbols come from skin_names.
 */
#include "skin_info.h"

#include <string>

#include "skin_names.h"

namespace qv::sk2tool {

namespace {

// Colours are shown as text only within 24 bits, and flags as true/false only for 0 or 1. Symbolic
// values print the symbol followed by the number in parentheses, and anything else prints as a
// plain number.
std::string valueText(int64_t value, ValueType type) {
  if (type == ValueType::Colour && value >= 0 && value <= 0xFFFFFF)
    return colourText(static_cast<uint32_t>(value));
  if (type == ValueType::Flag && (value == 0 || value == 1)) return value ? "true" : "false";
  if (const auto symbol = symbolFor(type, value))
    return *symbol + "(" + std::to_string(value) + ")";
  return std::to_string(value);
}

// Why the player leaves an element out.
std::string whyIgnored(const skin::SkinFileElement& stored) {
  // The checks run in order, and the first that applies is the reason given.
  const KindNames* names = kindNames(stored.kind);
  if (!names) return "kind " + std::to_string(stored.kind) + " is not one the player draws";
  if (stored.params.size() < names->params.size())
    return "a " + std::string(names->name) + " needs " + std::to_string(names->params.size()) +
           " parameters, it has " + std::to_string(stored.params.size());
  // The reserved parameter is read at index 4 of the stored parameters.
  if (stored.kind == static_cast<uint16_t>(skin::ElementKind::ArtBox) && stored.params[4] != 0)
    return "an ArtBox whose reserved parameter is not 0";
  // This is the remaining case: the kind and parameters look right, so the model must have
  // rejected the geometry.
  return "its sizes or positions do not fit the face";
}

size_t loadedCount(const std::vector<skin::SkinFileBitmap>& pictures) {
  size_t count = 0;
  // A picture that decodes to no pixels counts as not loaded.
  for (const auto& p : pictures) count += !skin::decodePicture(p).empty();
  return count;
}

}  // namespace

void describeSkin(const skin::SkinFile& file, const skin::Skin& skin, std::ostream& out) {
  out << "face " << skin.faceWidth() << " x " << skin.faceHeight() << "\n";
  if (file.truncated)
    out << "warning: the file ends early (at byte " << file.truncatedAt
        << "); what follows is read as missing\n";
  out << "elements " << file.elements.size() << "\n";
  for (size_t i = 0; i < file.elements.size(); ++i) {
    const skin::SkinFileElement& stored = file.elements[i];
    const KindNames* names = kindNames(stored.kind);
    out << "  " << i << " ";
    // The index check covers a model holding fewer elements than the file; such extra elements
    // take the named branch.
    if (i < skin.elementCount() && skin.element(i).kind() == skin::ElementKind::Ignored) {
      out << "ignored (" << whyIgnored(stored) << "):";
      for (int32_t p : stored.params) out << " " << p;
    } else {
      out << names->name;
      for (size_t p = 0; p < stored.params.size(); ++p) {
        // Parameters beyond the kind's named ones print as extra=value.
        if (p < names->params.size())
          out << " " << names->params[p].name << "="
              << valueText(stored.params[p], names->params[p].type);
        else
          out << " extra=" << stored.params[p];
      }
    }
    // used is how many pictures the kind names; unknown kinds name none.
    const size_t used = names ? names->pictures.size() : 0;
    if (used > 0 || !stored.bitmaps.empty()) {
      out << "; pictures " << loadedCount(stored.bitmaps) << " of " << stored.bitmaps.size()
          << " loaded";
      // Fewer stored pictures than the kind names are reported, because the player reads that
      // many.
      if (stored.bitmaps.size() < used) out << " (" << used << " read by the player)";
    }
    out << "\n";
  }
  out << "list colours " << file.listColours.size() << ":";
  for (size_t i = 0; i < file.listColours.size(); ++i)
    out << " " << entryName(colourNames(), i, "colour") << "=" << colourText(file.listColours[i]);
  out << "\nlist metrics " << file.listMetrics.size() << ":";
  for (size_t i = 0; i < file.listMetrics.size(); ++i)
    out << " " << entryName(metricNames(), i, "metric") << "="
        << valueText(file.listMetrics[i],
                     i < metricNames().size() ? metricNames()[i].type : ValueType::Number);
  out << "\n";
  if (file.listColours.size() < skin::kListColourCount ||
      file.listMetrics.size() < skin::kListMetricCount)
    out << "note: entries the tables lack take the player's defaults\n";
  out << "icons " << file.icons.size() << " of size " << file.iconSize << ", "
      << loadedCount(file.icons) << " loaded";
  if (file.icons.size() < iconNames().size())
    out << " (the program names " << iconNames().size() << ")";
  out << "\n";
  // Icons are listed as absent where the model has none for that index, for example one whose
  // picture failed to decode.
  for (size_t i = 0; i < file.icons.size(); ++i)
    if (!skin.icon(static_cast<int32_t>(i)))
      out << "  icon " << i << " " << iconName(i) << " absent\n";
  if (!file.trailing.empty()) out << "trailing bytes " << file.trailing.size() << "\n";
}

}  // namespace qv::sk2tool
