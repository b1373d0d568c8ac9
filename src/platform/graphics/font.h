#pragma once
// Fonts of the platform's default face (fontconfig's sans-serif) at a pixel
// height and weight, with or without ClearType: with it, text is drawn
// anti-aliased with sub-pixel colour fringes; without it, plain aliased.
// Copies share one loaded face. User-interface thread only.

#include <memory>
#include <string_view>

namespace qv::platform {

inline constexpr int kWeightNormal = 400;
inline constexpr int kWeightBold = 700;

struct FontFace;

class Font {
 public:
  Font() = default;
  // pixelHeight is the height of a line (ascent plus descent), as close as
  // the face allows without exceeding it; weights of 600 and above are bold.
  // An invalid font when no face can be loaded or pixelHeight is not positive.
  static Font create(int pixelHeight, int weight = kWeightNormal, bool clearType = false);

  bool valid() const { return face_ != nullptr; }
  int pixelHeight() const;
  int weight() const;
  bool clearType() const;
  // Line height and the part above the baseline, in pixels.
  int height() const;
  int ascent() const;
  // Advance width of one line of text in pixels.
  int width(std::u16string_view text) const;

  const FontFace* face() const { return face_.get(); }

 private:
  std::shared_ptr<const FontFace> face_;
};

}  // namespace qv::platform
