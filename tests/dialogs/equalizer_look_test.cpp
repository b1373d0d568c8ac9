// The equalizer window as the screen shows it, at both default screen sizes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/resources.h"
#include "dialogs/equalizer_window.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/drawing.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/user_interface.h"
#include "support/dialog_script.h"
#include "support/player_harness.h"
#include "support/temp_folder.h"

using namespace qv;
using namespace qv::platform;

namespace {

// Hand-worked geometry of each screen: T the system text's height, the
// panel, columns 0 and 1, the track's half width a, the knob's radius b, the
// slider travel, the check box's side.
struct Look {
  Size screen;
  int t;
  Rect panel;
  int x0, x1, a, b, travel, side;
  int preampY;  // the preamp at 31
};

constexpr Look kLooks[] = {
    {{240, 320}, 13, {2, 23, 238, 194}, 21, 41, 3, 7, 132, 19, 36 + 64},
    {{480, 640}, 26, {2, 43, 478, 388}, 41, 81, 7, 15, 267, 39, 69 + 131},
};

int darkPixels(const Surface& screen, const Rect& rect) {
  int count = 0;
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      if (auto p = screen.pixel(x, y); p && p->r < 80 && p->g < 80 && p->b < 80) ++count;
  return count;
}

TEST(EqualizerLook, PanelTracksKnobsAndCheckBoxAtBothScreenSizes) {
  for (const Look& look : kLooks) {
    // Labels each failure with the screen width, so a failure shows which look broke.
    SCOPED_TRACE(look.screen.width);
    test::TempFolder folder;
    test::PlayerHarness harness;
    ManualClock clock{1000000};
    // SDL reads this driver choice when video starts, so it must be set before
    // UserInterface::open.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    UiOptions options;
    options.headless = true;
    options.screenSize = look.screen;
    options.zoom = 1;
    options.clock = &clock;
    auto ui = UserInterface::open(options);
    ASSERT_TRUE(ui);
    ASSERT_TRUE(dialogs::registerEqualizerClass(app::kProgramIconId));
    engine::EqualizerSettings settings;
    settings.enabled = 1;
    settings.band[0] = 0;
    harness.player->setEqualizer(settings);
    dialogs::EqualizerSetup setup;
    // Equalizer on and band 0 at 0 put the first band's knob at the top of its track; the "band
    // knob at the top" pixel checks this.
    setup.player = harness.player.get();
    setup.presetPath = folder.path16() + u"preset.eql";
    setup.screen = look.screen;
    setup.bar = *app::softKeyBar(app::kEqualizerBarId);
    setup.addPreset = *app::dialogTemplate(app::kAddPresetDialogId);
    ASSERT_TRUE(dialogs::openEqualizer(setup));
    pumpMessages();
    const dialogs::EqualizerView& view = *dialogs::equalizerView();
    ASSERT_EQ(view.layout.textHeight, look.t);
    ASSERT_EQ(view.layout.panel, look.panel);
    ASSERT_EQ(view.layout.travel(), look.travel);
    EXPECT_TRUE(test::saveScreenshot("equalizer_" + std::to_string(look.screen.width)));

    const Surface& screen = composedScreen();
    const Rect window = windowRect(view.window);
    auto at = [&](int x, int y) {
      return pack565(screen.pixel(window.left + x, window.top + y).value_or(kMagenta));
    };
    const Rect& p = look.panel;
    // Reads a window-relative pixel and packs it to 565 form for the comparison. A pixel the
    // surface lacks becomes magenta, which no expected colour in the list below uses.
    const int trackTop = p.top + look.t, trackBottom = p.bottom - 2 * look.t;
    const int gridY = trackTop + look.travel / 4;
    struct Pixel {
      const char* what;
      // Small screen: trackTop 36 and trackBottom 194 − 26 = 168. Their gap equals the travel,
      // 132; on the large screen 69 + 267 = 336.
      int x, y;
      // A quarter of the travel below the track top: 36 + 33 = 69 on the small screen. The "grid
      // gap" pixel sits kDashOn further right.
      Colour colour;
    };
    const Pixel pixels[] = {
        {"background", 1, p.top + 10, kWhite},
        {"panel outline", p.left, p.top + 10, {200, 200, 200}},
        {"panel", p.left + 4, p.top + 5, {230, 230, 230}},
        {"grid dash", p.left + 8, gridY, {160, 160, 160}},
        {"grid gap", p.left + 8 + kDashOn, gridY, {230, 230, 230}},
        {"track outline", look.x1 - look.a, trackBottom - 3, {180, 180, 180}},
        {"track", look.x1, trackBottom - 3, {240, 240, 240}},
        {"band knob at the top", look.x1, trackTop, {100, 120, 150}},
        {"preamp knob", look.x0, look.preampY, {200, 100, 100}},
        {"knob outline", look.x0 - look.b, look.preampY, {60, 60, 60}},
        {"check box outline", p.left, p.bottom + 3, kBlack},
        {"check box on", p.left + look.side / 2, p.bottom + 3 + look.side / 2, {100, 150, 200}},
    };
    for (const Pixel& px : pixels) EXPECT_EQ(at(px.x, px.y), pack565(px.colour)) << px.what;

    const Rect off = window;
    EXPECT_GT(darkPixels(screen, Rect{2, 2, 200, look.t * 3 / 2}.offset(off.left, off.top)), 20)
        << "title";
    const Rect label{look.x1 - 20, trackBottom + 5, look.x1 + 20, p.bottom};
    const int middle = (label.top + label.bottom) / 2;
    // Rect moves from window to screen coordinates. On the small screen it is (2, 2)-(200, 19).
    EXPECT_GT(darkPixels(screen, Rect{label.left, label.top, label.right, middle}.offset(off.left,
                                                                                         off.top)),
              5)
        << "first label line";
    EXPECT_GT(darkPixels(screen, Rect{label.left, middle, label.right, label.bottom}.offset(
                                     off.left, off.top)),
              5)
        << "second label line";
    EXPECT_GT(
        darkPixels(
            screen,
            Rect{p.left + look.side + 3, p.bottom + 3, p.right, p.bottom + 3 + look.side}.offset(
                off.left, off.top)),
        20)
        << "check box label";
    destroyWindow(view.window);
  }
}

}  // namespace
