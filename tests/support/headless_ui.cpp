#include "support/headless_ui.h"

#include <cstdlib>

namespace qv::test {

HeadlessUi::HeadlessUi(int zoom) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  platform::UiOptions options;
  options.headless = true;
  options.zoom = zoom;
  options.clock = &clock_;
  ui_ = platform::UserInterface::open(options);
}

}  // namespace qv::test
