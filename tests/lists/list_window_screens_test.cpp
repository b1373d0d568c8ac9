// Pictures of the list window on the device screen, in the default skins'
// list colours with icons drawn here: a long list, a scrolled one with a long
// title, and the menu over it. Saved under the build folder (list-renders/)
// to be looked at, and checked at fixed pixels.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lists/list_window.h"
#include "lists/list_window_fixture.h"
#include "platform/screen/ui_automation.h"
#include "support/fixtures.h"

using namespace qv;
using namespace qv::test;
using platform::Colour;

namespace {

std::string rendersDir() {
  const std::string dir = buildDir() + "/list-renders";
  std::filesystem::create_directories(dir);
  return dir;
}

constexpr uint16_t rgb555(int r, int g, int b) {
  return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

constexpr uint16_t kFolder555 = rgb555(232, 184, 72);
constexpr uint16_t kNote555 = rgb555(140, 190, 255);
constexpr uint16_t kArrow555 = rgb555(200, 200, 210);

// What a 5-5-5 icon pixel shows as on the screen.
Colour shown555(uint16_t pixel) {
  return platform::unpack565(platform::pixel555To565(pixel));
}

// A folder, a note and an arrow, 16 x 16 on magenta.
skin::SkinFileBitmap folderIcon() {
  return makePicture(16, 16, [](int x, int y) {
    const bool tab = y >= 2 && y < 4 && x >= 1 && x < 7;
    const bool body = y >= 4 && y < 13 && x >= 1 && x < 15;
    return tab || body ? kFolder555 : skin::kMagenta555;
  });
}

skin::SkinFileBitmap noteIcon() {
  return makePicture(16, 16, [](int x, int y) {
    const int dx = x - 5, dy = y - 11;
    const bool head = dx * dx + dy * dy <= 8;
    const bool stem = x >= 7 && x < 9 && y >= 2 && y < 11;
    const bool flag = y >= 2 && y < 4 && x >= 9 && x < 13;
    return head || stem || flag ? kNote555 : skin::kMagenta555;
  });
}

skin::SkinFileBitmap arrowIcon() {
  return makePicture(16, 16, [](int x, int y) {
    const int half = 4 - (y < 8 ? 7 - y : y - 8);
    return half >= 0 && x >= 6 && x <= 6 + half ? kArrow555 : skin::kMagenta555;
  });
}

skin::SkinFile defaultLookFile() {
  skin::SkinFile file;
  file.background = solidPicture(kW, kH, kGrey555);
  file.listColours.assign(skin::kDefaultListColours.begin(), skin::kDefaultListColours.end());
  file.listMetrics.assign(skin::kDefaultListMetrics.begin(), skin::kDefaultListMetrics.end());
  file.iconSize = 16;
  file.icons = {folderIcon(), noteIcon(), arrowIcon()};
  return file;
}

class ListWindowScreens : public ListWindowTest {
 protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    useSkin(defaultLookFile());
    for (const char16_t* name : {u"Ambient", u"Field Recordings", u"Live 1998-2004"})
      list_.items.push_back({0, name, false, false, false});
    const std::u16string songs[] = {u"Harbour Lights - Northern Coast.mp3",
                                    u"Low Tide - Salt and Glass.ogg",
                                    u"Marram - Dune Song.mp3",
                                    u"Quiet Coast - Lighthouse Keeper (Live).mp3",
                                    u"Seaward - Undertow.ogg",
                                    u"The Drifters Guild - Long Way Home.mp3"};
    for (int i = 0; i < 36; ++i) list_.items.push_back({1, songs[i % 6], false, false, false});
    list_.checkable = true;
    list_.title = u"/Music/";
  }

  int nav() const { return platform::navigationBarHeight(); }
  Colour screen(int x, int y) const {
    return platform::composedScreen().pixel(x, nav() + y).value_or(Colour{1, 2, 3});
  }
  Colour listColour(size_t index) const { return colourOf(skin_.listColour(index)); }
  Colour markColour() const {
    return colourOf(static_cast<uint32_t>(skin_.listMetric(skin::metric::ScrollMark)));
  }
  void save(const std::string& name) {
    EXPECT_TRUE(platform::saveScreenPng(rendersDir() + "/" + name + ".png"));
  }
  // Stylus input at face pixels, through the screen's input path.
  void stylusAt(platform::StylusPhase phase, int x, int y) {
    platform::injectStylus(phase, {x, nav() + y});
    platform::pumpMessages();
  }
};

TEST_F(ListWindowScreens, ALongList) {
  list_.selected = 4;
  list_.items[6].checked = true;
  list_.items[7].checked = true;
  list_.items[1].hasArrow = true;
  open();
  save("long-list");
  EXPECT_EQ(screen(2, 2), listColour(skin::colour::TitleBackground));
  EXPECT_EQ(screen(120, kT0 + 4 * kR + 2), listColour(skin::colour::SelectedFill));
  EXPECT_EQ(screen(3, kT0 + 6 * kR + 3), listColour(skin::colour::CheckFill));
  EXPECT_EQ(screen(1, kT0 + 8 * kR + 3), listColour(skin::colour::IconColumn));
  EXPECT_EQ(screen(100, kT0), listColour(skin::colour::Separator));
  EXPECT_EQ(screen(kW - 2, kT0 - 3), markColour());
  // The folder icon's body in row 0, the arrow's tip in row 1.
  EXPECT_EQ(screen(12, kT0 + 6 + 8), shown555(kFolder555));
  EXPECT_EQ(screen(kW - 20 + 6, kT0 + kR + 6 + 7), shown555(kArrow555));
  EXPECT_EQ(screen(6 + 5, kT0 + 3 * kR + 6 + 11), shown555(kNote555));
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
}

TEST_F(ListWindowScreens, AScrolledListWithALongTitle) {
  list_.title = u"/Music/Archive/Live Recordings 1998-2004/The Quiet Coast/Northern Lights/";
  open();
  // Two drags up by 150 pixels, then a tap on a row.
  for (int drag = 0; drag < 2; ++drag) {
    stylusAt(platform::StylusPhase::Down, 100, 250);
    for (int y = 240; y >= 100; y -= 10) stylusAt(platform::StylusPhase::Move, 100, y);
    stylusAt(platform::StylusPhase::Up, 100, 100);
  }
  ASSERT_EQ(list_.scroll, -300);
  stylusAt(platform::StylusPhase::Down, 100, 120);
  stylusAt(platform::StylusPhase::Up, 100, 120);
  EXPECT_EQ(list_.selected, (120 + 300 - kT0) / kR);
  save("scrolled-long-title");

  // The row under the tap is lit; 39 rows scroll by up to 268 - 39 * 28 - 26 =
  // -850, so the indicator sits at 26 + 300 / 850 * 242 = 111.
  EXPECT_EQ(screen(120, 120), listColour(skin::colour::SelectedFill));
  EXPECT_EQ(screen(kW - 1, 111 - 5), markColour());
  EXPECT_EQ(screen(kW - 1, 111 + 4), markColour());
  EXPECT_NE(screen(kW - 1, 111 - 8), markColour());
  // A row cut by the title bar: the bar covers it, the line under the bar stays.
  EXPECT_EQ(screen(100, kT0), listColour(skin::colour::Separator));
  EXPECT_EQ(screen(2, kT0 - 1), listColour(skin::colour::TitleBackground));
}

TEST_F(ListWindowScreens, TheMenuOverTheList) {
  list_.selected = 4;
  open();
  const platform::Surface before = platform::composedScreen();
  menu_.items = {{0, u"Add song to playlist", false, false, true},
                 {0, u"Add folder to playlist", false, false, true},
                 {0, u"Add selection to playlist", false, true, true},
                 {1, u"Select all", false, false, false},
                 {1, u"Select none", false, false, false},
                 {1, u"Invert selection", false, true, false},
                 {0, u"Close menu", false, false, false}};
  lists::openListMenu(window_, menu_);
  key(platform::KeyDown);
  key(platform::KeyDown);
  save("menu");

  // The panel (12, 13)-(228, 254) in a 2-pixel frame of the selection colour,
  // over the list as it was shown.
  EXPECT_EQ(screen(11, 100), listColour(skin::colour::SelectedFill));
  EXPECT_EQ(screen(228, 100), listColour(skin::colour::SelectedFill));
  EXPECT_EQ(screen(120, 13 + kR + 5), listColour(skin::colour::SelectedFill));
  EXPECT_EQ(screen(120, 13 + 7 * kR + 5), listColour(skin::colour::Background));
  EXPECT_EQ(screen(13, 13 + 7 * kR + 5), listColour(skin::colour::IconColumn));
  int solid = 0;
  for (int x = 12; x < 228; ++x)
    solid += screen(x, 13 + 3 * kR) == listColour(skin::colour::Separator);
  EXPECT_EQ(solid, 216);  // under "Add selection to playlist"
  for (const int x : {0, 5, 9, 230, 239})
    for (int y = 0; y < kH; y += 7)
      ASSERT_EQ(screen(x, y), before.pixel(x, nav() + y).value_or(Colour{})) << x << ", " << y;
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Cancel");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"OK");
}

}  // namespace
