#include "support/headless_ui.h"

#include <cstdlib>

namespace qv::test {

HeadlessUi::HeadlessUi(int zoom, std::string backlightRoot) {
  // QV_TEST_VIDEODRIVER=x11 runs the same tests on a real display (under xvfb-run).
  const char* driver = std::getenv("QV_TEST_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", driver ? driver : "offscreen", 1);
  platform::UiOptions options;
  options.headless = !driver;
  options.zoom = zoom;
  options.clock = &clock_;
  options.backlightRoot = std::move(backlightRoot);
  ui_ = platform::UserInterface::open(options);
  // SDL's X11 driver now and then fails to reach a display it reached a moment
  // ago when sessions follow each other quickly; a real display gets a few tries.
  for (int attempt = 0; !ui_ && driver && attempt < 3; ++attempt)
    ui_ = platform::UserInterface::open(options);
}

}  // namespace qv::test
