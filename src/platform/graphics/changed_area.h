#pragma once
// The part of a picture that differs from the one shown before it, so a
// repaint can send only that part to the display.

#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"

namespace qv::platform {

// The smallest rectangle holding every pixel in which after differs from
// before; after's whole bounds when the sizes differ, empty when nothing does.
Rect changedArea(const Surface& before, const Surface& after);

}  // namespace qv::platform
