// libFuzzer entry for PNG pictures (album art embedded in media files): the
// bytes decoded for a cover and, when that is small, at full size. The cover
// decode keeps to the row-and-column rule and nothing exceeds the pixel budget.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "art/album_art.h"
#include "art/picture_choice.h"
#include "fuzz_input.h"
#include "picture_check.h"
#include "platform/graphics/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::span<const uint8_t> bytes(data, size);
  const std::optional<platform::Surface> covering =
      platform::decodePngBytes(bytes, {fuzz::kCover, art::kPictureLimits});
  fuzz::checkBudget(covering);
  if (covering && !art::isPngData(bytes)) fuzz::fail("decoded bytes that are not a PNG");
  if (fuzz::smallEnoughForFullSize(covering)) {
    const std::optional<platform::Surface> full =
        platform::decodePngBytes(bytes, {fuzz::kFullSize, art::kPictureLimits});
    fuzz::checkBudget(full);
    if (full) fuzz::checkScale(*covering, *full);
  }
  return 0;
}
