// libFuzzer entry for the pictures inside media files: any bytes, taken as an
// MP3, FLAC or Ogg file, give a clean answer; a picture found lies inside
// the bytes and is a JPEG or a PNG, and what it decodes to stays within the
// pixel budget. The bytes are also decoded as a JPEG and as a PNG directly.
// Built only with QV_FUZZ (see README.md); QV_FUZZ_REPLAY adds a main that
// runs the files named on its command line.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "art/album_art.h"
#include "art/embedded_picture.h"
#include "art/picture_choice.h"
#include "platform/graphics/image_decode.h"
#include "util/utf.h"

namespace {

constexpr qv::platform::Size kCover{100, 80};

void checkPicture(const std::optional<qv::platform::Surface>& picture) {
  if (picture &&
      static_cast<int64_t>(picture->width()) * picture->height() > qv::art::kMaxPicturePixels)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  static const std::string path = "/tmp/qv-fuzz-embedded-" + std::to_string(getpid());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const platform::ImageRequest request{kCover, art::kPictureLimits};
  if (const std::optional<std::vector<uint8_t>> found =
          art::embeddedPicture(util::fromUtf8(path))) {
    if (found->size() > size || !(art::isJpegData(*found) || art::isPngData(*found))) std::abort();
    checkPicture(platform::decodeJpegBytes(*found, request));
    checkPicture(platform::decodePngBytes(*found, request));
  }
  checkPicture(platform::decodeJpegBytes({data, size}, request));
  checkPicture(platform::decodePngBytes({data, size}, request));
  return 0;
}
