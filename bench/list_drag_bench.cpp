// The paint time of one frame of the list window while the stylus drags a
// list, headless, for a short list and a long one: the long one should cost
// the same. Run by hand:
//   build/bench/list-drag-bench [ROWS...]     (default: 20 10000)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lists/list_window.h"
#include "platform/screen/user_interface.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "skin/skin_format.h"
#include "skin/skin_model.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace qv;

constexpr int kFaceWidth = 240;
constexpr int kFaceHeight = 268;
constexpr int kFrames = 600;

skin::SkinFileBitmap picture(int width, int height, uint16_t (*colour)(int, int)) {
  std::vector<uint16_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(colour(x, y));
  return skin::encodePicture(static_cast<uint16_t>(width), static_cast<uint16_t>(height), pixels);
}

// The default skins' list colours and metrics, with a folder and a note icon.
skin::Skin benchSkin() {
  skin::SkinFile file;
  file.background = picture(kFaceWidth, kFaceHeight, [](int, int) -> uint16_t { return 0x4210; });
  file.listColours.assign(skin::kDefaultListColours.begin(), skin::kDefaultListColours.end());
  file.listMetrics.assign(skin::kDefaultListMetrics.begin(), skin::kDefaultListMetrics.end());
  file.iconSize = 16;
  file.icons.push_back(picture(16, 16, [](int x, int y) -> uint16_t {
    return x > 0 && x < 15 && y > 3 && y < 13 ? 0x7EE9 : skin::kMagenta555;
  }));
  file.icons.push_back(picture(16, 16, [](int x, int y) -> uint16_t {
    return (x - 5) * (x - 5) + (y - 11) * (y - 11) <= 8 || (x == 7 && y > 1 && y < 11)
               ? 0x465F
               : skin::kMagenta555;
  }));
  return skin::Skin(file);
}

struct Times {
  std::vector<double> paint;  // the paint message alone, microseconds
  std::vector<double> frame;  // the move, the paint and the screen's composition
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

void report(int rows, bool clearType, const Times& t) {
  std::printf(
      "%6d rows, ClearType %-3s  paint: median %6.0f us  p95 %6.0f us  max %6.0f us"
      "   frame: median %6.0f us  p95 %6.0f us\n",
      rows, clearType ? "on" : "off", percentile(t.paint, 0.5), percentile(t.paint, 0.95),
      percentile(t.paint, 1.0), percentile(t.frame, 0.5), percentile(t.frame, 0.95));
}

double microseconds(Clock::time_point from) {
  return std::chrono::duration<double, std::micro>(Clock::now() - from).count();
}

// Drags the list up and down by the stylus, timing every frame.
Times drag(platform::Window list) {
  Times t;
  const auto stylus = [&](uint32_t message, int y) {
    platform::sendMessage(list, message, 0, platform::packPoint(100, y));
  };
  stylus(platform::MsgStylusDown, 250);
  int y = 250, step = -3;
  for (int i = 0; i < kFrames; ++i) {
    y += step;
    if (y < 30 || y > 250) step = -step;
    const Clock::time_point start = Clock::now();
    stylus(platform::MsgStylusMove, y);
    const Clock::time_point paintStart = Clock::now();
    platform::updateWindow(list);
    t.paint.push_back(microseconds(paintStart));
    platform::pumpMessages();
    t.frame.push_back(microseconds(start));
    // Lift and press again now and then, so the drag keeps moving the list.
    if (i % 60 == 59) {
      stylus(platform::MsgStylusUp, y);
      stylus(platform::MsgStylusDown, 250);
      y = 250;
    }
  }
  stylus(platform::MsgStylusUp, y);
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  platform::UiOptions options;
  options.headless = true;
  std::unique_ptr<platform::UserInterface> ui = platform::UserInterface::open(options);
  if (!ui) {
    std::fputs("list-drag-bench: no headless screen\n", stderr);
    return 1;
  }
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::max(0, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {20, 10000};

  const skin::Skin skin = benchSkin();
  bool clearType = false;
  lists::ListWindowClass setup;
  setup.skin = &skin;
  setup.clearType = [&clearType] { return clearType; };
  setup.softKeys = platform::SoftKeyBarSpec{{platform::SoftKey{1204, u""}, {1205, u""}}};
  lists::registerListWindowClass(std::move(setup));
  platform::registerClass({u"WndBenchMainClass", &platform::defaultProcedure, platform::kBlack, 0});
  platform::createWindow(u"WndBenchMainClass", u"Main");

  for (const bool withClearType : {false, true}) {
    clearType = withClearType;
    for (const int rows : sizes) {
      lists::ListModel model;
      model.title = u"/Music/Archive/Live Recordings 1998-2004/";
      for (int i = 0; i < rows; ++i)
        model.items.push_back(
            {i % 7 == 0 ? 0 : 1,
             u"Harbour Lights - Northern Coast " + std::u16string(1, u'A' + i % 26), false, false,
             false});
      model.scroll = -28 * (rows / 2);  // start in the middle of the list
      const platform::Window list = lists::createListWindow(
          platform::ShowCommand::Show, u"Media browser", u"Up", u"Playlist", &model, nullptr);
      platform::pumpMessages();
      report(rows, clearType, drag(list));
      platform::destroyWindow(list);
    }
  }
  lists::unregisterListWindowClass();
  return 0;
}
