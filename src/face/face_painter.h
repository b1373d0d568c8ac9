#pragma once
// The face's paint: the whole face, or only the groups of elements that the
// redraw flags name, drawn over what the target already shows.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "face/display_tables.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::face {

struct FacePaint {
  const skin::Skin& skin;
  const DisplayTables& tables;
  // The element the current (or last) tap holds, -1 for none.
  int32_t heldElement = -1;
  bool clearType = false;
};

// Paints onto target (the window's persistent client picture, face at its top
// left). A pending full redraw, or no flag at all, paints the whole face;
// otherwise the passes of the set flags run in a fixed order. Afterwards the
// flags, the changed indicators and the pending full redraw are cleared.
void paintFace(platform::Surface& target, const FacePaint& paint, RedrawState& redraw);

}  // namespace qv::face
