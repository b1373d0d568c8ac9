#pragma once
// A readable account of a skin file: what the player will make of it.

#include <ostream>

#include "skin/skin_format.h"
#include "skin/skin_model.h"

namespace qv::sk2tool {

// file is the file as stored (every picture kept); skin the player's model of it.
void describeSkin(const skin::SkinFile& file, const skin::Skin& skin, std::ostream& out);

}  // namespace qv::sk2tool
