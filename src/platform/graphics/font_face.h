#pragma once
// A loaded SDL_ttf face behind Font. Internal to the platform.

typedef struct _TTF_Font TTF_Font;

namespace qv::platform {

struct FontFace {
  TTF_Font* font = nullptr;  // owned; closed by the font library
  int pixelHeight = 0;
  int weight = 0;
  bool clearType = false;
};

}  // namespace qv::platform
