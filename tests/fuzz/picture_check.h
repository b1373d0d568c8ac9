#pragma once
// Checks shared by the picture entries: a decoded picture stays within the
// pixel budget, and one decoded for a cover is no larger than the full-size
// picture yet covers the cover unless it is the full-size picture itself.

#include <optional>

#include "art/album_art.h"
#include "fuzz_input.h"
#include "platform/graphics/surface.h"

namespace qv::fuzz {

inline constexpr platform::Size kCover{100, 80};
// Larger than any picture the budget lets through: a full-size decode.
inline constexpr platform::Size kFullSize{1 << 28, 1 << 28};
// Full-size decodes are tried only below this many pixels of the cover decode,
// so an input costs little time whatever size it declares.
inline constexpr int64_t kFullSizeCheckPixels = 64 * 64;

inline void checkBudget(const std::optional<platform::Surface>& picture) {
  if (picture &&
      static_cast<int64_t>(picture->width()) * picture->height() > art::kMaxPicturePixels)
    fail("picture beyond the pixel budget");
}

inline bool smallEnoughForFullSize(const std::optional<platform::Surface>& covering) {
  return covering &&
         static_cast<int64_t>(covering->width()) * covering->height() <= kFullSizeCheckPixels;
}

inline void checkScale(const platform::Surface& covering, const platform::Surface& full) {
  if (covering.width() > full.width() || covering.height() > full.height())
    fail("cover decode larger than the picture");
  const bool covers = covering.width() >= kCover.width && covering.height() >= kCover.height;
  const bool whole = covering.width() == full.width() && covering.height() == full.height();
  if (!covers && !whole) fail("cover decode smaller than the cover");
}

}  // namespace qv::fuzz
