#pragma once
// Breaking text into the lines drawn in a rectangle: word wrap, line breaks
// at CR, LF and CR LF, and the word ellipsis. No prefix characters: "&" is
// text like any other. Measuring is left to the caller, so the rules are
// testable without a font.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::platform {

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Centre, Bottom };

struct TextFormat {
  HAlign horizontal = HAlign::Left;
  VAlign vertical = VAlign::Top;
  // Several lines, broken between words to fit the width; without it the
  // text is one line and line breaks show as spaces.
  bool wordWrap = false;
  // A line that does not fit ends after the last whole word that fits,
  // followed by "..."; a first word too long for the line is cut inside. With
  // word wrap, the last line that fits the height ends with "..." when more
  // text follows.
  bool wordEllipsis = false;
};

inline constexpr std::u16string_view kEllipsis = u"...";

using MeasureText = std::function<int(std::u16string_view)>;

// maxLines counts only with wordEllipsis; 0 or less means no limit.
std::vector<std::u16string> layoutLines(std::u16string_view text, int maxWidth, int maxLines,
                                        const TextFormat& format, const MeasureText& measure);

// text shortened as wordEllipsis describes to fit maxWidth; with force the
// ellipsis is added even when text fits (more text follows it).
std::u16string fitWithEllipsis(std::u16string_view text, int maxWidth, bool force,
                               const MeasureText& measure);

}  // namespace qv::platform
