#pragma once
// The device's look for dialogs, message boxes and drop-down menus: colours,
// sizes scaled with the screen, and the shapes they are drawn with. Internal
// to the platform. User-interface thread only.

#include <algorithm>

#include "platform/chrome/message_icon.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

namespace qv::platform {

namespace look {

inline constexpr Colour kBack = kWhite;
inline constexpr Colour kText{28, 30, 34};
inline constexpr Colour kGreyText{150, 153, 160};
inline constexpr Colour kFrame{178, 182, 190};
inline constexpr Colour kDivider{226, 228, 232};
inline constexpr Colour kAccent{28, 98, 188};
inline constexpr Colour kAccentPressed{18, 70, 140};
inline constexpr Colour kFocusTint{226, 237, 251};
inline constexpr Colour kButtonFace{238, 240, 243};
inline constexpr Colour kButtonPressed{200, 212, 230};
inline constexpr Colour kTrack{214, 217, 222};
inline constexpr Colour kScrollThumb{160, 164, 172};

}  // namespace look

// Pixel sizes of the look for a screen width; everything scales with it.
struct LookMetrics {
  explicit LookMetrics(int screenWidth);
  int scale(int pixelsAt240) const { return std::max(1, pixelsAt240 * width_ / 240); }
  int fontHeight() const { return scale(13); }
  Font font(bool bold = false) const;

 private:
  int width_;
};

// Rounded rectangles: radius in pixels, 0 for square corners.
void fillRoundRect(Surface& target, const Rect& rect, int radius, Colour colour);
// A border of thickness pixels around a filled inside.
void frameRoundRect(Surface& target, const Rect& rect, int radius, int thickness, Colour border,
                    Colour fill);
// Darkens the area towards black by percent (0..100).
void dimArea(Surface& target, const Rect& area, int percent);

// A filled triangle in box pointing down (or up), for drop-down chevrons and arrows.
void fillArrow(Surface& target, const Rect& box, bool down, Colour colour);
// A tick filling box, with strokes of thickness pixels.
void drawTick(Surface& target, const Rect& box, int thickness, Colour colour);
// The message icon filling box (a square).
void drawMessageIcon(Surface& target, const Rect& box, MessageIcon icon);

}  // namespace qv::platform
