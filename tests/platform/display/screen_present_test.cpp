// A picture sent in parts (only what changed) leaves the window showing the
// same pixels as the picture sent whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/display/screen.h"

using namespace qv::platform;

namespace {

constexpr Size kDevice{12, 9};
constexpr int kZoom = 2;

// The device picture as the window must show it: each pixel kZoom x kZoom.
Surface zoomed(const Surface& picture) {
  Surface out(picture.width() * kZoom, picture.height() * kZoom);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.row(y)[x] = picture.row(y / kZoom)[x / kZoom];
  return out;
}

bool samePixels(const Surface& a, const Surface& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.row(y)[x] != b.row(y)[x]) return false;
  return true;
}

TEST(ScreenPresent, PartsShowWhatTheWholeWould) {
  UiOptions options;
  options.headless = true;
  options.screenSize = kDevice;
  options.zoom = kZoom;
  std::string error;
  std::unique_ptr<Screen> screen = Screen::open(options, error);
  ASSERT_TRUE(screen) << error;
  ASSERT_EQ(screen->zoom(), kZoom);

  Surface picture(kDevice.width, kDevice.height);
  picture.fill(Colour{200, 40, 40});
  screen->present(picture, false);  // the first picture is sent whole whatever is asked
  ASSERT_TRUE(samePixels(screen->readBack(), zoomed(picture)));

  struct Step {
    const char* name;
    std::vector<Rect> areas;
    Colour colour;
  };
  const Step steps[] = {
      {"one pixel inside", {Rect::fromSize(5, 4, 1, 1)}, Colour{0, 255, 0}},
      {"right edge", {Rect::fromSize(9, 0, 3, 2)}, Colour{0, 0, 255}},
      {"bottom-left corner", {Rect::fromSize(0, 7, 2, 2)}, Colour{255, 255, 255}},
      {"two areas apart",
       {Rect::fromSize(1, 1, 1, 1), Rect::fromSize(10, 8, 1, 1)},
       Colour{0, 0, 0}},
      {"back as before", {Rect::fromSize(5, 4, 1, 1)}, Colour{200, 40, 40}},
  };
  for (const Step& step : steps) {
    for (const Rect& area : step.areas) picture.fill(area, step.colour);
    screen->present(picture, false);
    EXPECT_TRUE(samePixels(screen->readBack(), zoomed(picture))) << step.name;
  }
}

}  // namespace
