/*
 * Draws text by laying it out with layoutLines, measuring through the font, then placing the block
 * of lines by vertical alignment and each line by horizontal alignment. Each line is rendered
 * white by SDL_ttf and blended into the target in the caller's colour, using the rendered coverage
 * and clipped to the rectangle and the target. textExtent uses the same layout with no width
 * limit.
 */
#include "platform/graphics/text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/graphics/font_face.h"
#include "util/utf.h"

namespace qv::platform {

namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

uint8_t mix(uint8_t under, uint8_t over, unsigned coverage) {
  // Weighted average rounded to nearest: under 0, over 255 and coverage 128 give (32640 + 127) /
  // 255 = 128.
  return static_cast<uint8_t>((under * (255 - coverage) + over * coverage + 127) / 255);
}

// Blends a rendered line into target with its top left at origin, inside clip.
// Aliased lines are 8-bit with index 0 as background; anti-aliased ones are
// 32-bit with the coverage of each colour channel in red, green and blue
// (sub-pixel) or in alpha.
void blendLine(Surface& target, const SDL_Surface& line, Point origin, const Rect& clip,
               Colour colour, bool perChannel) {
  // Clipping to the line's own bitmap as well keeps sx and the source row inside it.
  const Rect area = Rect::fromSize(origin.x, origin.y, line.w, line.h).intersect(clip);
  const uint16_t solid = pack565(colour);
  for (int y = area.top; y < area.bottom; ++y) {
    const auto* src = static_cast<const uint8_t*>(line.pixels) + (y - origin.y) * line.pitch;
    uint16_t* dst = target.row(y);
    for (int x = area.left; x < area.right; ++x) {
      const int sx = x - origin.x;
      if (line.format->BytesPerPixel == 1) {
        if (src[sx] != 0) dst[x] = solid;
        continue;
      }
      Uint32 pixel;
      // memcpy reads the 32-bit pixel without assuming alignment.
      std::memcpy(&pixel, src + 4 * sx, 4);
      Uint8 r, g, b, a;
      SDL_GetRGBA(pixel, line.format, &r, &g, &b, &a);
      // Blended output carries coverage only in alpha, so alpha drives all three channels.
      if (!perChannel) r = g = b = a;
      if ((r | g | b) == 0) continue;
      const Colour under = unpack565(dst[x]);
      dst[x] = pack565(
          {mix(under.r, colour.r, r), mix(under.g, colour.g, g), mix(under.b, colour.b, b)});
    }
  }
}

SdlSurface renderLine(const FontFace& face, const std::string& utf8, bool& perChannel) {
  const SDL_Color white{255, 255, 255, 255};
  perChannel = false;
  if (!face.clearType) return SdlSurface(TTF_RenderUTF8_Solid(face.font, utf8.c_str(), white));
  // White on black gives the coverage of each sub-pixel as its channel.
  const SDL_Color black{0, 0, 0, 255};
  SdlSurface lcd(TTF_RenderUTF8_LCD(face.font, utf8.c_str(), white, black));
  if (lcd) {
    perChannel = true;
    return lcd;
  }
  // When LCD rendering gives no surface, Blended is used and perChannel stays false.
  return SdlSurface(TTF_RenderUTF8_Blended(face.font, utf8.c_str(), white));
}

}  // namespace

void drawText(Surface& target, const Font& font, std::u16string_view text, const Rect& rect,
              const TextFormat& format, Colour colour) {
  const FontFace* face = font.face();
  if (!face || text.empty() || target.empty()) return;
  const int lineHeight = std::max(1, font.height());
  // Both are at least 1, so a rectangle shorter than a line still shows one line and nothing
  // divides by zero.
  const int maxLines = std::max(1, rect.height() / lineHeight);
  const auto lines = layoutLines(text, rect.width(), maxLines, format,
                                 [&](std::u16string_view t) { return font.width(t); });
  const int block = lineHeight * static_cast<int>(lines.size());
  int y = rect.top;
  // A block taller than the rectangle gets a negative offset when centred: height 50 with three
  // 20-pixel lines starts 5 above the top, and clipping trims both ends.
  if (format.vertical == VAlign::Centre) y += (rect.height() - block) / 2;
  if (format.vertical == VAlign::Bottom) y += rect.height() - block;
  const Rect clip = rect.intersect(target.bounds());
  for (const auto& line : lines) {
    // Empty lines and lines wholly outside the clip are not rendered, but y still advances past
    // them.
    if (!line.empty() && y < clip.bottom && y + lineHeight > clip.top) {
      const int width = font.width(line);
      int x = rect.left;
      if (format.horizontal == HAlign::Centre) x += (rect.width() - width) / 2;
      if (format.horizontal == HAlign::Right) x += rect.width() - width;
      bool perChannel = false;
      SdlSurface rendered = renderLine(*face, util::toUtf8(line), perChannel);
      if (rendered) {
        if (SDL_MUSTLOCK(rendered.get())) SDL_LockSurface(rendered.get());
        blendLine(target, *rendered, {x, y}, clip, colour, perChannel);
        if (SDL_MUSTLOCK(rendered.get())) SDL_UnlockSurface(rendered.get());
      }
    }
    y += lineHeight;
  }
}

Size textExtent(const Font& font, std::u16string_view text) {
  TextFormat wrap;
  wrap.wordWrap = true;
  // An unlimited width breaks only at line breaks.
  const auto lines =
      layoutLines(text, 1 << 30, 0, wrap, [&](std::u16string_view t) { return font.width(t); });
  int width = 0;
  for (const auto& line : lines) width = std::max(width, font.width(line));
  return {width, font.height() * static_cast<int>(lines.size())};
}

}  // namespace qv::platform
