/*
 * Turns a pixel height, weight and ClearType flag into a shared SDL_ttf face. Font::create asks a
 * process-wide library, built on first use, which asks fontconfig once for the regular and bold
 * sans-serif files, then opens each height, boldness and ClearType combination once and caches it.
 * Each face gets the point size whose line height fits the wanted pixel height. All faces are
 * closed together when the library is destroyed at process exit. A Font without a face answers
 * zero for every measure.
 */
#include "platform/graphics/font.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "platform/graphics/font_face.h"
#include "util/utf.h"

namespace qv::platform {

namespace {

struct FaceFile {
  std::string path;
  int index = 0;
  bool bold = false;  // the file itself is bold
};

// The file fontconfig picks for sans-serif at a weight; none when it finds nothing.
std::optional<FaceFile> findFaceFile(bool bold) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
  if (!pattern) return std::nullopt;
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FaceFile> found;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FaceFile f;
    f.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &f.index);
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    // A demibold or heavier file counts as bold, so open adds no synthetic bold on top of it.
    f.bold = weight >= FC_WEIGHT_DEMIBOLD;
    found = f;
  }
  FcPatternDestroy(match);
  return found;
}

// SDL_ttf, the face files and every face opened, for the life of the process.
class FontLibrary {
 public:
  static FontLibrary& instance() {
    static FontLibrary library;
    return library;
  }

  std::shared_ptr<const FontFace> face(int pixelHeight, bool bold, bool clearType) {
    const auto key = std::make_tuple(pixelHeight, bold, clearType);
    // Only faces that opened are cached; a failed combination is tried again on every call.
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    auto face = open(pixelHeight, bold, clearType);
    if (face) faces_.emplace(key, face);
    return face;
  }

 private:
  FontLibrary() {
    ready_ = TTF_Init() == 0;
    if (!ready_) return;
    regular_ = findFaceFile(false);
    bold_ = findFaceFile(true);
    // The paths are all fontconfig is needed for; its caches go with it.
    FcFini();
  }
  ~FontLibrary() {
    for (auto& [key, face] : faces_) TTF_CloseFont(face->font);
    faces_.clear();
    if (ready_) TTF_Quit();
  }

  std::shared_ptr<const FontFace> open(int pixelHeight, bool bold, bool clearType) {
    // Without a bold file the regular one is opened, and bold is then added as SDL_ttf's synthetic
    // style.
    const std::optional<FaceFile>& file = bold && bold_ ? bold_ : regular_;
    if (!ready_ || !file) return nullptr;
    TTF_Font* font = TTF_OpenFontIndex(file->path.c_str(), pixelHeight, file->index);
    if (!font) return nullptr;
    fitHeight(font, pixelHeight);
    if (bold && !file->bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    // Light hinting goes with ClearType's anti-aliased text, mono hinting with plain aliased text.
    TTF_SetFontHinting(font, clearType ? TTF_HINTING_LIGHT : TTF_HINTING_MONO);
    auto face = std::make_shared<FontFace>();
    face->font = font;
    face->pixelHeight = pixelHeight;
    face->weight = bold ? kWeightBold : kWeightNormal;
    face->clearType = clearType;
    return face;
  }

  // The largest point size whose line height does not exceed the wanted
  // pixel height (the smallest size when none fits).
  static void fitHeight(TTF_Font* font, int wanted) {
    const int opened = TTF_FontHeight(font);
    // The first guess assumes line height grows in step with point size: wanted 16, and a line
    // height of 19 at size 16, gives 16 * 16 / 19 = 13. The loops below then correct the guess.
    int size = opened > 0 ? std::max(1, wanted * wanted / opened) : wanted;
    TTF_SetFontSize(font, size);
    while (TTF_FontHeight(font) > wanted && size > 1) TTF_SetFontSize(font, --size);
    // Grows the size while one more point still fits; the break leaves size as the largest that
    // fits.
    while (true) {
      TTF_SetFontSize(font, size + 1);
      if (TTF_FontHeight(font) > wanted) break;
      ++size;
    }
    TTF_SetFontSize(font, size);
  }

  bool ready_ = false;
  std::optional<FaceFile> regular_;
  std::optional<FaceFile> bold_;
  std::map<std::tuple<int, bool, bool>, std::shared_ptr<const FontFace>> faces_;
};

}  // namespace

Font Font::create(int pixelHeight, int weight, bool clearType) {
  Font f;
  if (pixelHeight <= 0) return f;
  // Weights of 600 and above select the bold face.
  f.face_ = FontLibrary::instance().face(pixelHeight, weight >= 600, clearType);
  return f;
}

int Font::pixelHeight() const {
  return face_ ? face_->pixelHeight : 0;
}
int Font::weight() const {
  return face_ ? face_->weight : 0;
}
bool Font::clearType() const {
  return face_ && face_->clearType;
}
int Font::height() const {
  return face_ ? TTF_FontHeight(face_->font) : 0;
}
int Font::ascent() const {
  return face_ ? TTF_FontAscent(face_->font) : 0;
}

int Font::width(std::u16string_view text) const {
  if (!face_ || text.empty()) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(face_->font, util::toUtf8(text).c_str(), &w, &h) != 0) return 0;
  return w;
}

}  // namespace qv::platform
