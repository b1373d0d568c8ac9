#pragma once
// Drawing one element of the face. Buttons, wheels and texts are drawn over a
// target at paint time; sliders live in the skin's face buffer, which always
// holds the background, the sliders in their current state and the album art.
// Magenta is transparent wherever a picture is drawn.
//
// Thread: user-interface thread only.

#include "face/display_tables.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/surface.h"
#include "skin/skin_model.h"

namespace qv::face {

// A button in its look: pressed while pressState is 1, active while the
// indicator numbered by its command is on.
void drawButton(platform::Surface& target, const skin::SkinElement& button,
                const DisplayTables& tables);

// A wheel composed on a square of its own (face, dots at its angle, the three
// buttons in their looks) and laid over target transparently.
void drawWheel(platform::Surface& target, const skin::SkinElement& wheel,
               const DisplayTables& tables);

// A text box's text straight over what target holds (the whole-face paint).
void drawTextOver(platform::Surface& target, const skin::SkinElement& box,
                  const DisplayTables& tables, bool clearType);
// A text box anew: its rectangle from the face buffer with the text over it,
// so the previous text is gone (the partial passes).
void drawTextBox(platform::Surface& target, const platform::Surface& faceBuffer,
                 const skin::SkinElement& box, const DisplayTables& tables, bool clearType);

// Redraws a slider into the skin's face buffer for value (taken as 0..1): the
// background under it, the filled part of its bar and its thumb.
void drawSliderIntoFaceBuffer(skin::Skin& skin, const skin::SkinElement& slider, double value);
// The part of the face buffer a slider draws into: its rectangle widened by
// the thumb's reach.
platform::Rect sliderArea(const skin::SkinElement& slider);
// Copies an area of the face buffer to the same place on target (sliders, art boxes).
void showFromFaceBuffer(platform::Surface& target, const platform::Surface& faceBuffer,
                        const platform::Rect& area);

}  // namespace qv::face
