#pragma once
// JPEG files made in tests with libjpeg's compressor: colour, grey and CMYK
// pictures, baseline or progressive, and the damaged files a reader must
// survive.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/graphics/colour.h"

namespace qv::test {

enum class JpegColours {
  Rgb,        // YCbCr in the file, as cameras and encoders write
  Grey,       // one component (the red value of each colour)
  AdobeCmyk,  // CMYK stored inverted, with an Adobe marker (as Photoshop writes)
  PlainCmyk,  // CMYK not inverted, without an Adobe marker
  AdobeYcck,  // YCCK with an Adobe marker
};

enum class JpegScans {
  Baseline,
  Progressive,  // libjpeg's usual progression, with refinement scans
  // One DC scan, then each component's AC coefficients in one scan: the last
  // scan can be repeated without any warning from libjpeg.
  SpectralOnly,
};

struct JpegRecipe {
  int width = 16;
  int height = 16;
  std::function<platform::Colour(int x, int y)> colour = [](int, int) {
    return platform::Colour{200, 100, 50};
  };
  JpegColours colours = JpegColours::Rgb;
  JpegScans scans = JpegScans::Baseline;
  int quality = 95;
};

std::vector<uint8_t> makeJpeg(const JpegRecipe& recipe);

// One picture of a solid colour.
std::vector<uint8_t> solidJpeg(int width, int height, platform::Colour colour);

// The file with its frame header's height and width replaced (the pixels
// stay those of the small picture).
std::vector<uint8_t> withDeclaredSize(std::vector<uint8_t> jpeg, uint16_t width, uint16_t height);

// A SpectralOnly file with its last scan repeated (scan header and data)
// extra times before the end marker. libjpeg reads such repeats without a
// warning, each one a pass over the whole picture.
std::vector<uint8_t> withRepeatedLastScan(std::vector<uint8_t> jpeg, int extra);

}  // namespace qv::test
