// libFuzzer entry for album art from JPEG files: the bytes as a cover.jpg
// beside a track, found and decoded as the album art does, then decoded again
// from memory and at full size. The file and memory decodes agree, the cover
// decode keeps to the scale rule, and nothing exceeds the pixel budget.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "art/album_art.h"
#include "fuzz_input.h"
#include "picture_check.h"
#include "platform/graphics/image_decode.h"
#include "util/utf.h"

namespace {

using namespace qv;
using fuzz::fail;

bool sameSize(const std::optional<platform::Surface>& a,
              const std::optional<platform::Surface>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->width() == b->width() && a->height() == b->height());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeInput("cover.jpg", data, size);
  const std::u16string track = util::fromUtf8(fuzz::inputFolder() + "track.mp3");
  const std::optional<platform::Surface> found = art::findAlbumArt(track, fuzz::kCover);
  fuzz::checkBudget(found);

  const std::optional<platform::Surface> fromFile =
      art::decodeJpeg(util::fromUtf8(path), fuzz::kCover);
  if (!sameSize(found, fromFile)) fail("album art and the file decode disagree");
  const platform::ImageRequest request{fuzz::kCover, art::kPictureLimits};
  if (!sameSize(fromFile, platform::decodeJpegBytes({data, size}, request)))
    fail("file and memory decodes disagree");

  if (fuzz::smallEnoughForFullSize(fromFile)) {
    const std::optional<platform::Surface> full =
        art::decodeJpeg(util::fromUtf8(path), fuzz::kFullSize);
    fuzz::checkBudget(full);
    if (full) fuzz::checkScale(*fromFile, *full);
  }
  return 0;
}
