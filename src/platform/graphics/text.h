#pragma once
// UTF-16 text drawn into surfaces: within a rectangle, aligned, optionally
// word-wrapped and shortened with a word ellipsis (text_layout.h), on a
// transparent background, clipped to the rectangle. User-interface thread.

#include <string_view>

#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "platform/graphics/text_layout.h"

namespace qv::platform {

void drawText(Surface& target, const Font& font, std::u16string_view text, const Rect& rect,
              const TextFormat& format, Colour colour);

// Width of the widest line and the height of all lines, lines broken at CR,
// LF and CR LF only.
Size textExtent(const Font& font, std::u16string_view text);

}  // namespace qv::platform
