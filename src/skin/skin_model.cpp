/*
 * Builds the in-memory skin from a parsed file. Each stored picture is decoded to top-down 5-5-5
 * pixels and converted into a 5-6-5 drawing surface. Each element keeps its stored kind,
 * parameters and pictures, and is given a real kind only when its kind number is known, it has
 * enough parameters, and they fit the ranges checked here. The layout accessors name the
 * parameters and clamp the few that size fonts or drive loops; the hit tests work from those same
 * parameters. Colour and metric lookups fall back on the defaults below when a skin's table is
 * short.
 */
#include "skin/skin_model.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/colour.h"

namespace qv::skin {

// The colours and metrics of the default skins at 240 x 320.
const std::array<uint32_t, kListColourCount> kDefaultListColours = {
    0x001D1815,  // background
    0x00EFE9E6,  // text
    0x002A231F,  // title bar
    0x00FFFFFF,  // title text
    0x00DE6F2F,  // selected row, menu frame
    0x00FFFFFF,  // selected text
    0x00382F2A,  // separators
    0x00000000,  // unused
    0x00231D1A,  // icon column
    0x006A9E2E,  // check mark
};

const std::array<int32_t, kListMetricCount> kDefaultListMetrics = {
    26,          // title bar height
    15,          // title font
    1,           // title bold
    28,          // row height and icon column width
    14,          // row font
    0,           // row font not bold
    0,           // unused
    0x00FF8D4C,  // scroll mark colour
};

namespace {

// Positions and sizes beyond these mark an element as outside the format: the
// drawing and hit-testing code adds and subtracts them in int. Within them an
// element may reach past the face; it is drawn clipped to it.
constexpr int32_t kMaxCoordinate = 32767;
constexpr int32_t kMaxSize = 32767;
constexpr int32_t kMaxButtonSize = 65535;
// Text box font heights above this are cut to it in textBox(); smaller and negative values pass
// unchanged.
constexpr int32_t kMaxFontHeight = 512;

// Accepts the full 16-bit signed range, -32768 through 32767.
bool isCoordinate(int32_t value) {
  return value >= -kMaxCoordinate - 1 && value <= kMaxCoordinate;
}
bool within(int32_t value, int32_t low, int32_t high) {
  return value >= low && value <= high;
}

const SkinBitmap kAbsentBitmap;

// Whether the stored parameters fit what the kind does with them.
bool paramsFit(ElementKind kind, const std::vector<int32_t>& p) {
  // Reads p[0] to p[3], and the art box case also reads p[4], without a size check: the
  // constructor calls this only after checking that params holds at least kParamsByKind entries
  // for the kind.
  const auto rectangleFits = [&](int32_t maxWidth, int32_t maxHeight) {
    return isCoordinate(p[0]) && isCoordinate(p[1]) && within(p[2], 0, maxWidth) &&
           within(p[3], 0, maxHeight);
  };
  switch (kind) {
    case ElementKind::Button:
      return rectangleFits(kMaxButtonSize, kMaxButtonSize);
    case ElementKind::TextBox:
    case ElementKind::Slider:
      return rectangleFits(kMaxSize, kMaxSize);
    case ElementKind::ArtBox:
      return p[4] == 0 && rectangleFits(kMaxSize, kMaxSize);
    case ElementKind::Wheel:
      // A wheel needs a radius of at least 1, so a stored radius of 0 leaves the element Ignored.
      return isCoordinate(p[0]) && isCoordinate(p[1]) && within(p[2], 1, kMaxCoordinate);
    case ElementKind::Ignored:
      break;
  }
  // Ignored, and any value outside the named kinds, fits nothing, so kind_ keeps its default.
  return false;
}

}  // namespace

SkinBitmap SkinBitmap::fromFile(const SkinFileBitmap& stored) {
  SkinBitmap bitmap;
  bitmap.pixels = decodePicture(stored);
  // decodePicture gives nothing for an absent, empty or short picture; the bitmap then stays
  // unloaded at 0 x 0 with no surface.
  if (bitmap.pixels.empty()) return bitmap;
  bitmap.loaded = true;
  bitmap.width = stored.width;
  bitmap.height = stored.height;
  bitmap.surface = platform::Surface(bitmap.width, bitmap.height);
  for (int y = 0; y < bitmap.height; ++y) {
    const uint16_t* in = bitmap.pixels.data() + static_cast<size_t>(y) * bitmap.width;
    // Row y of the top-down pixels becomes row y of the surface, converted one pixel at a time.
    std::transform(in, in + bitmap.width, bitmap.surface.row(y), platform::pixel555To565);
  }
  return bitmap;
}

std::optional<uint16_t> SkinBitmap::pixel555(int x, int y) const {
  // An unloaded bitmap has width 0, so every point falls outside it and yields no pixel.
  if (x < 0 || y < 0 || x >= width || y >= height) return std::nullopt;
  return pixels[static_cast<size_t>(y) * width + x];
}

bool SkinBitmap::opaqueAt(int x, int y) const {
  const auto value = pixel555(x, y);
  // Points outside the picture and magenta pixels both count as transparent.
  return value && *value != kMagenta555;
}

SkinElement::SkinElement(uint16_t storedKind, std::vector<int32_t> params,
                         std::vector<SkinBitmap> bitmaps)
    : storedKind_(storedKind), params_(std::move(params)), bitmaps_(std::move(bitmaps)) {
  // A kind number past 4, or too few parameters, leaves kind_ Ignored. For example, a stored kind
  // 2 (Wheel) with 11 parameters is ignored, since a wheel needs 12. Parameters beyond the needed
  // count are kept.
  if (storedKind_ >= kParamsByKind.size() || params_.size() < kParamsByKind[storedKind_]) return;
  const auto kind = static_cast<ElementKind>(storedKind_);
  if (paramsFit(kind, params_)) kind_ = kind;
}

const SkinBitmap& SkinElement::bitmap(size_t index) const {
  // Beyond the stored pictures the shared unloaded bitmap is returned: it draws nothing, and
  // opaqueAt is false everywhere on it.
  return index < bitmaps_.size() ? bitmaps_[index] : kAbsentBitmap;
}

ButtonLayout SkinElement::button() const {
  return {param(0), param(1), param(2), param(3), param(4)};
}

TextBoxLayout SkinElement::textBox() const {
  return {param(0),
          param(1),
          param(2),
          param(3),
          param(4),
          std::min(param(5), kMaxFontHeight),
          static_cast<uint32_t>(param(6)),
          param(7),
          param(8),
          param(9) == 1};
}

WheelLayout SkinElement::wheel() const {
  const int32_t radius = param(2);
  return {param(0),
          param(1),
          radius,
          param(3),
          param(4),
          param(5),
          param(6),
          param(7),
          std::clamp(param(8), -2 * radius, 2 * radius),
          std::clamp(param(9), 0, kMaxWheelDots),
          param(10),
          param(11)};
}

SliderLayout SkinElement::slider() const {
  return {param(0), param(1), param(2), param(3), param(4) == 1, param(5)};
}

ArtBoxLayout SkinElement::artBox() const {
  return {param(0), param(1), param(2), param(3)};
}

bool SkinElement::buttonHit(int x, int y) const {
  if (!rectangleHit(x, y)) return false;
  // The mask is read relative to the button's top-left corner, so points in the rectangle but past
  // b0's size miss.
  return bitmap(picture::ButtonNormal).opaqueAt(x - param(0), y - param(1));
}

bool SkinElement::rectangleHit(int x, int y) const {
  // The sums are done in 64 bits, so a left of 32767 plus a width of 65535 cannot overflow.
  const int64_t left = param(0), top = param(1);
  return x >= left && x < left + param(2) && y >= top && y < top + param(3);
}

WheelZone SkinElement::wheelZone(int x, int y) const {
  const WheelLayout w = wheel();
  const double dx = static_cast<double>(x) - w.centreX;
  const double dy = static_cast<double>(y) - w.centreY;
  // The distance is rounded down. A point at dx 3 and dy 4 is distance 5: with radius 5 it lies
  // Outside, and with a centre radius of 5 it is not Centre.
  const double distance = std::floor(std::sqrt(dx * dx + dy * dy));
  if (distance < w.centreRadius) return WheelZone::Centre;
  if (distance >= w.radius) return WheelZone::Outside;
  // The band is tested only in the ring between the centre radius and the radius; a point with dx
  // of 0 counts as Right.
  if (std::abs(dy) < w.bandHalfHeight) return dx < 0 ? WheelZone::Left : WheelZone::Right;
  return WheelZone::Ring;
}

Skin::Skin(const SkinFile& file) : background_(SkinBitmap::fromFile(file.background)) {
  faceBuffer_ = background_.surface;
  elements_.reserve(file.elements.size());
  for (const SkinFileElement& stored : file.elements) {
    std::vector<SkinBitmap> bitmaps;
    bitmaps.reserve(stored.bitmaps.size());
    for (const SkinFileBitmap& picture : stored.bitmaps)
      bitmaps.push_back(SkinBitmap::fromFile(picture));
    // Ignored elements are kept too, so element indexes match the file.
    elements_.emplace_back(stored.kind, stored.params, std::move(bitmaps));
  }
  listColours_ = file.listColours;
  listMetrics_ = file.listMetrics;
  iconSize_ = file.iconSize;
  icons_.reserve(file.icons.size());
  for (const SkinFileBitmap& picture : file.icons) icons_.push_back(SkinBitmap::fromFile(picture));
}

uint32_t Skin::listColour(size_t index) const {
  // For a skin that stores 8 colours, index 9 gives the default 0x006A9E2E and index 12 gives 0.
  if (index < listColours_.size()) return listColours_[index];
  return index < kDefaultListColours.size() ? kDefaultListColours[index] : 0;
}

int32_t Skin::listMetric(size_t index) const {
  if (index < listMetrics_.size()) return listMetrics_[index];
  return index < kDefaultListMetrics.size() ? kDefaultListMetrics[index] : 0;
}

const SkinBitmap* Skin::icon(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= icons_.size()) return nullptr;
  const SkinBitmap& bitmap = icons_[static_cast<size_t>(index)];
  // Callers get null for an icon that is not loaded, so a non-null result always has pixels and a
  // surface.
  return bitmap.loaded ? &bitmap : nullptr;
}

}  // namespace qv::skin
