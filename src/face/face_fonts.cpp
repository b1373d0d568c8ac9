/*
 * Builds a font of the platform's default face from a height, boldness and the ClearType setting.
 */
#include "face/face_fonts.h"

namespace qv::face {

platform::Font makeFont(int pixelHeight, bool bold, bool clearType) {
  return platform::Font::create(pixelHeight, bold ? platform::kWeightBold : platform::kWeightNormal,
                                clearType);
}

}  // namespace qv::face
