#pragma once
// The fonts of the face's text boxes, the list window and the menu panel.
//
// Thread: user-interface thread only.

#include "platform/graphics/font.h"

namespace qv::face {

// The platform's default face at a pixel height, weight 700 when bold and 400
// otherwise, anti-aliased when clearType (the setting) is on. Invalid when the
// height is not positive or no face can be loaded; drawing with it draws nothing.
platform::Font makeFont(int pixelHeight, bool bold, bool clearType);

}  // namespace qv::face
