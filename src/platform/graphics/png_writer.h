#pragma once
// Saves a surface as an 8-bit RGB PNG file (screenshots of the device screen).

#include <string>

#include "platform/graphics/surface.h"

namespace qv::platform {

// False when the surface is empty or the file cannot be written.
bool savePng(const Surface& surface, const std::string& path);

}  // namespace qv::platform
