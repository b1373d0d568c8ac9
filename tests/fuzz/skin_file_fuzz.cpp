// libFuzzer entry for skin files: any bytes read into a file and a skin model
// without touching memory they do not own, the hit tests and layouts of every
// element stay within the sizes the drawing code handles, and a complete file writes back to the
// same bytes. Built only with QV_FUZZ (see README.md); QV_FUZZ_REPLAY adds a main that runs the
// files named on its command line.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "skin/skin_format.h"
#include "skin/skin_model.h"

namespace {
constexpr int32_t kMaxBoxSize = 32767;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv::skin;
  const std::span<const uint8_t> bytes(data, size);
  SkinFile file;
  if (parseSkinFile(bytes, file) != SkinParseResult::Ok) return 0;
  Skin skin(file);
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    SkinElement& e = skin.element(i);
    const int x = e.param(0) & 0xFF, y = e.param(1) & 0xFF;
    switch (e.kind()) {
      case ElementKind::Button:
        (void)e.buttonHit(x, y);
        break;
      case ElementKind::Wheel:
        if (e.wheel().dotCount > kMaxWheelDots) std::abort();
        (void)e.wheelZone(x, y);
        break;
      case ElementKind::TextBox:
      case ElementKind::Slider:
      case ElementKind::ArtBox:
        // Boxes may reach past the face (they are drawn clipped), but not
        // beyond the sizes the drawing arithmetic is written for.
        if (e.param(2) < 0 || e.param(2) > kMaxBoxSize || e.param(3) < 0 ||
            e.param(3) > kMaxBoxSize)
          std::abort();
        (void)e.rectangleHit(x, y);
        if (e.param(2) > 0 && e.param(3) > 0 &&
            !e.rectangleHit(e.param(0) + e.param(2) - 1, e.param(1) + e.param(3) - 1))
          std::abort();
        break;
      case ElementKind::Ignored:
        break;
    }
    for (size_t b = 0; b < e.bitmapCount() + 1; ++b) (void)e.bitmap(b).opaqueAt(0, 0);
  }
  for (int32_t i = -1; i <= static_cast<int32_t>(skin.iconCount()); ++i) (void)skin.icon(i);
  (void)skin.listColour(9);
  (void)skin.listMetric(7);

  // The skin compiler's view: everything kept, written back byte for byte.
  SkinFile whole;
  if (parseSkinFile(bytes, whole, {.keepUnusedPictures = true}) != SkinParseResult::Ok)
    std::abort();
  if (!whole.truncated) {
    const std::vector<uint8_t> written = writeSkinFile(whole);
    if (written.size() != size || !std::equal(written.begin(), written.end(), data)) std::abort();
  }
  return 0;
}
