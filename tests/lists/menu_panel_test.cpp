#include "lists/menu_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/graphics/colour.h"
#include "platform/screen/window_messages.h"
#include "skin/skin_builders.h"
#include "skin/skin_format.h"
#include "skin/skin_model.h"

using namespace qv;
using lists::ListModel;
using lists::ListNotification;
using lists::MenuPanel;
using platform::Colour;

namespace {

// Colours that survive the trip through 5-6-5 pixels unchanged.
constexpr uint32_t kBackground = 0x00000000;
constexpr uint32_t kText = 0x00FFFFFF;
constexpr uint32_t kSelected = 0x000000FF;      // red
constexpr uint32_t kSelectedText = 0x0000FF00;  // green
constexpr uint32_t kSeparator = 0x00FF0000;     // blue
constexpr uint32_t kIconColumn = 0x00FFFF00;    // cyan
constexpr uint32_t kCheck = 0x0000FFFF;         // yellow
constexpr int kRow = 28;
constexpr int kIconSize = 16;

// A 240 x 268 face, which puts the panel at (12, 13)-(228, 254).
skin::Skin menuSkin(size_t icons = 12) {
  skin::SkinFile file;
  file.background = test::solidPicture(240, 268, test::kGrey555);
  file.listColours = {kBackground,   kText,      0x00333333, 0x00FFFFFF,  kSelected,
                      kSelectedText, kSeparator, 0x00000000, kIconColumn, kCheck};
  file.listMetrics = {26, 14, 1, kRow, 12, 0, 0, 0x00FFFFFF};
  file.iconSize = kIconSize;
  // Icons are magenta with a 4 x 4 green square in the middle.
  for (size_t i = 0; i < icons; ++i)
    file.icons.push_back(test::makePicture(kIconSize, kIconSize, [](int x, int y) {
      const bool inner = x >= 6 && x < 10 && y >= 6 && y < 10;
      return inner ? test::kGreen555 : skin::kMagenta555;
    }));
  return skin::Skin(file);
}

ListModel rows(int count) {
  ListModel model;
  for (int i = 0; i < count; ++i)
    model.items.push_back(
        {3, u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i)), false, false, false});
  return model;
}

Colour at(const platform::Surface& s, int x, int y) {
  return s.pixel(x, y).value_or(Colour{1, 2, 3});
}

Colour colourOf(uint32_t value) {
  return platform::colourFromValue(value);
}

// What a colour reads back as from a 5-6-5 surface.
Colour shown(Colour c) {
  return platform::unpack565(platform::pack565(c));
}

// Records what the panel reports.
struct Owner {
  std::vector<int32_t> chosen;  // the model's selection at each MenuEntryChosen
  ListModel* model = nullptr;
  lists::ListOwnerCallback callback() {
    return [this](platform::Window, ListNotification code) {
      if (code == ListNotification::MenuEntryChosen) chosen.push_back(model->selected);
    };
  }
};

}  // namespace

TEST(MenuPanelGeometry, LeavesATwentiethOfTheFaceOnEverySide) {
  const skin::Skin skin = menuSkin();
  EXPECT_EQ(MenuPanel(skin).rect(), (platform::Rect{12, 13, 228, 254}));
}

// A skin of another face size loaded into the same object moves the panel at
// once, and a press is taken by the new rectangle.
TEST(MenuPanelGeometry, FollowsASkinReloadedInPlace) {
  skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  skin = skin::Skin(test::smallSkinFile());  // a 40 x 30 face
  EXPECT_EQ(panel.rect(), (platform::Rect{2, 1, 38, 28}));
  ListModel menu;
  menu.items.resize(3);
  panel.press(menu, platform::kNoWindow, 20, 5);  // above the old panel's top of 13
  EXPECT_EQ(menu.selected, 0);
}

TEST(MenuPanelDrawing, FramesThePanelOverTheFrozenWindowAndDrawsTheRows) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(3);
  model.selected = 1;
  model.items[0].checked = true;
  model.items[0].solidSeparator = true;

  platform::Surface window(240, 268);
  window.fill(Colour{0, 128, 0});
  panel.prepareBackdrop();
  panel.draw(model, false, window);
  EXPECT_TRUE(panel.backdropCaptured());

  EXPECT_EQ(at(window, 5, 5), shown({0, 128, 0}));      // the window outside the frame
  EXPECT_EQ(at(window, 10, 100), colourOf(kSelected));  // the 2-pixel frame
  EXPECT_EQ(at(window, 229, 100), colourOf(kSelected));
  EXPECT_EQ(at(window, 100, 255), colourOf(kSelected));
  // Inside, relative to the panel's top left (12, 13): the icon column, the
  // check mark of row 0, the icon of row 1 and the selection fill of row 1.
  EXPECT_EQ(at(window, 12 + 1, 13 + 1), colourOf(kIconColumn));
  EXPECT_EQ(at(window, 12 + 5, 13 + 5), colourOf(kCheck));
  EXPECT_EQ(at(window, 12 + 14, 13 + kRow + 14), (Colour{0, 255, 0}));  // green icon centre
  EXPECT_EQ(at(window, 12 + 7, 13 + kRow + 7), colourOf(kSelected));    // magenta keyed out
  EXPECT_EQ(at(window, 12 + 200, 13 + kRow + 2), colourOf(kSelected));
  EXPECT_EQ(at(window, 12 + 200, 13 + 3 * kRow + 5), colourOf(kBackground));

  // Row 0's line is solid, row 1's dashed (gaps keep the selection fill).
  int solid = 0, dashed = 0;
  for (int x = 12; x < 228; ++x) {
    solid += at(window, x, 13 + kRow) == colourOf(kSeparator);
    dashed += at(window, x, 13 + 2 * kRow) == colourOf(kSeparator);
  }
  EXPECT_EQ(solid, 216);
  EXPECT_GT(dashed, 216 / 3);
  EXPECT_LT(dashed, 216 * 2 / 3);
}

TEST(MenuPanelDrawing, KeepsTheBackdropUntilItIsPreparedAgain) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(2);
  platform::Surface window(240, 268);
  window.fill(Colour{0, 128, 0});
  panel.prepareBackdrop();
  panel.draw(model, false, window);

  window.fill(Colour{128, 0, 0});  // the face changed behind the menu
  panel.draw(model, false, window);
  EXPECT_EQ(at(window, 5, 5), shown({0, 128, 0}));

  panel.freeBackdrop();
  EXPECT_FALSE(panel.backdropCaptured());
  panel.prepareBackdrop();
  window.fill(Colour{128, 0, 0});
  panel.draw(model, false, window);
  EXPECT_EQ(at(window, 5, 5), shown({128, 0, 0}));
}

TEST(MenuPanelDrawing, RowsWithoutADrawableIconShowNone) {
  const skin::Skin skin = menuSkin(/*icons=*/3);  // the menu's icons start at 3
  MenuPanel panel(skin);
  ListModel model = rows(1);
  platform::Surface window(240, 268);
  panel.prepareBackdrop();
  panel.draw(model, false, window);
  EXPECT_EQ(at(window, 12 + 14, 13 + 14), colourOf(kIconColumn));
}

TEST(MenuPanelDrawing, ScrolledRowsStartAboveThePanel) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(12);
  model.scroll = -kRow;  // row 1 at the top
  model.selected = 1;
  platform::Surface window(240, 268);
  panel.prepareBackdrop();
  panel.draw(model, false, window);
  EXPECT_EQ(at(window, 12 + 200, 13 + 5), colourOf(kSelected));
  EXPECT_EQ(at(window, 12 + 200, 13 + kRow + 5), colourOf(kBackground));
}

TEST(MenuPanelKeys, DownAndUpWrapAndActionChoosesTheSelection) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(3);
  Owner owner{{}, &model};
  const auto key = [&](uint32_t k) { return panel.key(model, owner.callback(), 0, k); };

  struct Step {
    uint32_t key;
    int32_t selected;
  };
  const Step steps[] = {{platform::KeyDown, 0}, {platform::KeyDown, 1}, {platform::KeyDown, 2},
                        {platform::KeyDown, 0}, {platform::KeyUp, 2},   {platform::KeyUp, 1}};
  for (const Step& step : steps) {
    EXPECT_TRUE(key(step.key));
    EXPECT_EQ(model.selected, step.selected);
  }
  model.selected = -1;
  key(platform::KeyUp);
  EXPECT_EQ(model.selected, 2);

  EXPECT_FALSE(key(platform::KeyLeft));
  EXPECT_TRUE(owner.chosen.empty());
  EXPECT_TRUE(key(platform::KeyAction));
  EXPECT_EQ(owner.chosen, (std::vector<int32_t>{2}));
}

TEST(MenuPanelKeys, AnEmptyMenuSelectsNothing) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model;
  Owner owner{{}, &model};
  for (uint32_t k : {platform::KeyDown, platform::KeyUp}) {
    panel.key(model, owner.callback(), 0, k);
    EXPECT_EQ(model.selected, -1);
    EXPECT_EQ(model.scroll, 0);
  }
  panel.key(model, owner.callback(), 0, platform::KeyAction);
  EXPECT_EQ(owner.chosen, (std::vector<int32_t>{-1}));
}

TEST(MenuPanelKeys, TheSelectionScrollsIntoViewWithinThePanel) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(10);  // 280 pixels of rows in a 241-pixel panel
  Owner owner{{}, &model};
  model.selected = 8;
  panel.key(model, owner.callback(), 0, platform::KeyDown);
  // Row 9's bottom would want -49; the clamp stops at 254 - 280 - 13 = -39.
  EXPECT_EQ(model.scroll, -39);
  panel.key(model, owner.callback(), 0, platform::KeyDown);  // wraps to row 0
  EXPECT_EQ(model.selected, 0);
  EXPECT_EQ(model.scroll, 0);
  panel.key(model, owner.callback(), 0, platform::KeyUp);  // and back to the last
  EXPECT_EQ(model.scroll, -39);
}

TEST(MenuPanelKeys, AShortMenuNeverScrolls) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(3);
  Owner owner{{}, &model};
  for (int i = 0; i < 7; ++i) {
    panel.key(model, owner.callback(), 0, platform::KeyUp);
    EXPECT_EQ(model.scroll, 0);
  }
}

TEST(MenuPanelStylus, ATapChoosesTheRowUnderIt) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(3);
  Owner owner{{}, &model};
  struct Tap {
    int y;
    int32_t chosen;
  };
  // Rows start at the panel's top (13); a tap below the last row chooses nothing.
  const Tap taps[] = {
      {13, 0},  {13 + kRow - 1, 0}, {13 + kRow, 1}, {13 + 2 * kRow + 5, 2}, {13 + 3 * kRow, -1},
      {250, -1}};
  for (const Tap& tap : taps) {
    panel.press(model, 0, 50, tap.y);
    EXPECT_EQ(model.selected, tap.chosen) << tap.y;  // the row lights up at once
    panel.release(model, owner.callback(), 0, 50, tap.y);
  }
  std::vector<int32_t> expected;
  for (const Tap& tap : taps) expected.push_back(tap.chosen);
  EXPECT_EQ(owner.chosen, expected);
}

TEST(MenuPanelStylus, PressesOutsideThePanelsHeightAreIgnored) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(3);
  Owner owner{{}, &model};
  for (int y : {0, 12, 254, 267}) {
    panel.press(model, 0, 50, y);
    panel.release(model, owner.callback(), 0, 50, 20);
  }
  EXPECT_EQ(model.selected, -1);
  EXPECT_TRUE(owner.chosen.empty());
  // x is not tested: the whole height of the panel takes the tap.
  panel.press(model, 0, 2, 20);
  panel.release(model, owner.callback(), 0, 2, 20);
  EXPECT_EQ(owner.chosen, (std::vector<int32_t>{0}));
}

TEST(MenuPanelStylus, ADragScrollsAndNeverChooses) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(12);  // 336 pixels: scrolls down to 254 - 336 - 13 = -95
  Owner owner{{}, &model};

  panel.press(model, 0, 50, 200);
  panel.move(model, 0, 50, 190);  // 10 pixels is still a tap
  EXPECT_EQ(model.scroll, 0);
  panel.move(model, 0, 50, 189);  // 11 makes it a drag
  EXPECT_EQ(model.scroll, -11);
  panel.move(model, 0, 50, 40);
  EXPECT_EQ(model.scroll, -95);   // clamped at the last row
  panel.move(model, 0, 50, 200);  // back where it began: still a drag
  EXPECT_EQ(model.scroll, 0);
  panel.release(model, owner.callback(), 0, 50, 200);
  EXPECT_TRUE(owner.chosen.empty());

  // Moves after the release do nothing.
  panel.move(model, 0, 50, 100);
  EXPECT_EQ(model.scroll, 0);
}

TEST(MenuPanelStylus, AReleaseWithoutAPressChoosesNothing) {
  const skin::Skin skin = menuSkin();
  MenuPanel panel(skin);
  ListModel model = rows(3);
  Owner owner{{}, &model};
  panel.release(model, owner.callback(), 0, 50, 20);
  EXPECT_TRUE(owner.chosen.empty());
}

TEST(MenuPanelStylus, ARowHeightOfZeroDoesNotDivideByZero) {
  skin::SkinFile file;
  file.background = test::solidPicture(40, 40, test::kGrey555);
  file.listMetrics = {26, 14, 1, 0, 12, 0, 0, 0};
  const skin::Skin skin(file);
  MenuPanel panel(skin);
  ListModel model = rows(3);
  Owner owner{{}, &model};
  panel.press(model, 0, 10, 5);
  panel.release(model, owner.callback(), 0, 10, 5);
  EXPECT_EQ(owner.chosen, (std::vector<int32_t>{-1}));  // a row 3 pixels down is past row 2
  platform::Surface window(40, 40);
  panel.prepareBackdrop();
  panel.draw(model, false, window);
}
