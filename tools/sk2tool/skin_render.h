#pragma once
// Pictures of a skin for looking at it: the player face with every element in
// one look, and the list window and menu panel in the skin's colours and icons.

#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::sk2tool {

struct FaceRenderOptions {
  skin::Look look = skin::Look::Normal;  // of every button and wheel button
  bool ringHeld = false;                 // wheels show their held face
  double progress = 0.35;
  double volume = 0.7;
  double wheelAngle = 0.0;
};

// The player face as the player paints it, with sample texts and every button
// and wheel in the look asked for. Sets the elements' press states.
platform::Surface renderFace(skin::Skin& skin, const FaceRenderOptions& options);

// The list window on a face-sized surface: every icon of the table with its
// name from firstRow on, one row selected, one checked. With menu, the main
// menu's panel over it.
platform::Surface renderList(const skin::Skin& skin, bool menu, int firstRow = 0);

}  // namespace qv::sk2tool
