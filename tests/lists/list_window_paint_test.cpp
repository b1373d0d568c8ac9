// The list window's picture: rows, icons, check marks, arrows, separators,
// the title bar and its title, the scroll indicator, the frozen picture
// behind the menu, and skins with short or extreme tables.

#include <gtest/gtest.h>

#include <climits>

#include "lists/list_painting.h"
#include "lists/list_window.h"
#include "lists/list_window_fixture.h"

using namespace qv;
using namespace qv::test;
using platform::Colour;

namespace {

int countColour(const platform::Surface& s, const platform::Rect& area, Colour colour) {
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += s.pixel(x, y) == colour;
  return n;
}

const platform::Surface& picture(platform::Window w) {
  return *platform::clientSurface(w);
}

int rowTop(int row, int scroll = 0) {
  return kT0 + scroll + kR * row;
}

TEST_F(ListWindowTest, RowsAreLaidOutInTheSkinsColours) {
  list_ = numberedRows(12);
  list_.items[1].checked = true;
  list_.items[2].hasArrow = true;
  list_.items[3].icon = 9;  // beyond the table: no icon
  list_.selected = 4;
  open();

  EXPECT_EQ(at(2, 2), colourOf(lc::Title));
  EXPECT_EQ(countColour(picture(window_), {0, kT0, 230, kT0 + 1}, colourOf(lc::Separator)), 230);
  // Row 0: the icon's green square at ((28 - 16) / 2 + 6, 26 + 6 + 6); its magenta is keyed out.
  EXPECT_EQ(at(13, rowTop(0) + 13), (Colour{0, 255, 0}));
  EXPECT_EQ(at(7, rowTop(0) + 7), colourOf(lc::IconColumn));
  EXPECT_EQ(at(200, rowTop(0) + 14), colourOf(lc::Background));
  // Row 1 is checked: (2, top + 2)-(26, top + 26).
  EXPECT_EQ(at(2, rowTop(1) + 2), colourOf(lc::Check));
  EXPECT_EQ(at(25, rowTop(1) + 25), colourOf(lc::Check));
  EXPECT_EQ(at(1, rowTop(1) + 2), colourOf(lc::IconColumn));
  EXPECT_EQ(at(26, rowTop(1) + 2), colourOf(lc::IconColumn));
  // Row 2's arrow (icon 2, blue) at x = 240 - 16 - 4.
  EXPECT_EQ(at(220 + 7, rowTop(2) + 13), (Colour{0, 0, 255}));
  EXPECT_EQ(at(13, rowTop(3) + 13), colourOf(lc::IconColumn));
  // Row 4 is selected: filled from one below its top (the line above stays) to its bottom.
  EXPECT_EQ(at(100, rowTop(4) + 1), colourOf(lc::Selected));
  EXPECT_EQ(at(1, rowTop(4) + kR - 1), colourOf(lc::Selected));
  EXPECT_EQ(at(96, rowTop(4)), colourOf(lc::Separator));    // a dash of the line above
  EXPECT_EQ(at(100, rowTop(4)), colourOf(lc::Background));  // a gap in it
  // Texts: white in the rows, green in the selected one.
  const platform::Rect text4{kR + 6, rowTop(4), kW - 5, rowTop(5)};
  EXPECT_GT(countColour(picture(window_), text4, colourOf(lc::SelectedText)), 10);
  EXPECT_EQ(countColour(picture(window_), text4, colourOf(lc::Text)), 0);
  const platform::Rect text5{kR + 6, rowTop(5), kW - 5, rowTop(6)};
  EXPECT_GT(countColour(picture(window_), text5, colourOf(lc::Text)), 10);
  // Separators are dashed: three pixels on, three off.
  const int dashes =
      countColour(picture(window_), {0, rowTop(6), 210, rowTop(6) + 1}, colourOf(lc::Separator));
  EXPECT_EQ(dashes, 105);
  // The indicator's left half at the right edge, centred on T0.
  EXPECT_EQ(at(kW - 2, kT0), colourOf(lc::Mark));
  EXPECT_EQ(at(kW - 7, kT0), colourOf(lc::Separator));  // radius 240 / 35 = 6
}

TEST_F(ListWindowTest, BelowTheLastRowOnlyTheBackgroundsShow) {
  list_ = numberedRows(2);
  open();
  EXPECT_EQ(at(100, rowTop(2) + 1), colourOf(lc::Background));
  EXPECT_EQ(at(100, kH - 1), colourOf(lc::Background));
  EXPECT_EQ(at(5, kH - 1), colourOf(lc::IconColumn));
  EXPECT_EQ(at(kR, kH - 1), colourOf(lc::Background));
}

TEST_F(ListWindowTest, TextStopsShortOfTheArrowAndTheRightEdge) {
  // Short words, so the ellipsis ends close to where the text has to stop.
  const std::u16string longText =
      u"a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p";
  list_.items = {{1, longText, false, false, false}, {1, longText, false, false, true}};
  open();
  const Colour text = colourOf(lc::Text);
  // Without an arrow the text reaches past the arrow's place but ends 5 pixels before the edge.
  EXPECT_GT(countColour(picture(window_), {218, rowTop(0), kW - 5, rowTop(1)}, text), 0);
  EXPECT_EQ(countColour(picture(window_), {kW - 5, rowTop(0), kW, rowTop(1)}, text), 0);
  // With one it ends at 240 - 16 - 6.
  EXPECT_GT(countColour(picture(window_), {150, rowTop(1), 218, rowTop(2)}, text), 0);
  EXPECT_EQ(countColour(picture(window_), {218, rowTop(1), kW, rowTop(2)}, text), 0);
}

TEST_F(ListWindowTest, AnArrowNeedsTheThirdIcon) {
  skin::SkinFile file = listSkinFile();
  file.icons.resize(2);
  useSkin(file);
  list_.items = {{0, u"Row", false, false, true}};
  open();
  EXPECT_EQ(countColour(picture(window_), {200, rowTop(0) + 1, kW - 7, rowTop(1)},
                        colourOf(lc::Background)),
            (kW - 7 - 200) * (kR - 1));
}

TEST_F(ListWindowTest, ALongTitleKeepsItsEndVisible) {
  // The rightmost part of the bar shows the same end of two long titles, and
  // differs for a different end.
  const auto titleBar = [&](const std::u16string& title) {
    list_.title = title;
    if (window_ == platform::kNoWindow)
      open();
    else
      lists::setListModel(window_, list_);
    platform::pumpMessages();
    platform::Surface bar(kW, kT0);
    bar.copyFrom(picture(window_), 0, 0, {0, 0, kW, kT0});
    return bar;
  };
  const std::u16string end = u"/Northern Lights/";
  const platform::Surface a = titleBar(u"/Music/Archive/Live Recordings 1998-2004" + end);
  const platform::Surface b = titleBar(u"/Media/Card/Another Much Longer Folder Name" + end);
  const platform::Surface c = titleBar(u"/Music/Archive/Live Recordings 1998-2004/Harbour/");
  const platform::Rect right{kW - 60, 0, kW - 5, kT0};
  const Colour title = colourOf(lc::TitleText);
  EXPECT_GT(countColour(a, right, title), 20);
  int differAB = 0, differAC = 0;
  for (int y = 0; y < kT0; ++y)
    for (int x = right.left; x < right.right; ++x) {
      differAB += a.pixel(x, y) != b.pixel(x, y);
      differAC += a.pixel(x, y) != c.pixel(x, y);
    }
  EXPECT_EQ(differAB, 0);
  EXPECT_GT(differAC, 20);
  // The text is cut at the rectangle (5, 0)-(235, 26): its start is lost on the left.
  EXPECT_GT(countColour(a, {5, 0, 40, kT0}, title), 5);
  EXPECT_EQ(countColour(a, {0, 0, 5, kT0}, title), 0);
  EXPECT_EQ(countColour(a, {kW - 5, 0, kW, kT0}, title), 0);
}

TEST_F(ListWindowTest, TheIndicatorRunsFromTheTitleToTheBottom) {
  list_ = numberedRows(20);  // scroll 0 .. -318
  open();
  struct Case {
    int32_t scroll;
    int y;  // centre: 26 + scroll / -318 * 242
  };
  for (const Case c : {Case{0, 26}, Case{-159, 147}, Case{-318, 268}, Case{-100, 102}}) {
    list_.scroll = c.scroll;
    lists::setListModel(window_, list_);
    platform::pumpMessages();
    EXPECT_EQ(at(kW - 1, c.y - 5), colourOf(lc::Mark)) << c.scroll;
    if (c.y + 4 < kH) {
      EXPECT_EQ(at(kW - 1, c.y + 4), colourOf(lc::Mark)) << c.scroll;
    }
    EXPECT_NE(at(kW - 1, c.y - 8), colourOf(lc::Mark)) << c.scroll;
  }
}

TEST(ListIndicator, SitsAtTheTitleWhenNothingScrolls) {
  const lists::ListLayout layout{240, 250, 26, 28};
  struct Case {
    int rows;
    int32_t scroll;
    int y;
  };
  const Case cases[] = {
      {8, 0, 26},       // 224 pixels of rows exactly fill the 224 of the list
      {0, 0, 26},       // an empty list
      {3, 0, 26},       // a short list
      {16, -224, 250},  // a long one at its end
      {16, -112, 138},  // and halfway
  };
  for (const Case& c : cases) {
    lists::ListModel model = numberedRows(c.rows);
    model.scroll = c.scroll;
    EXPECT_EQ(lists::scrollMarkY(model, layout), c.y) << c.rows << " rows at " << c.scroll;
  }
}

TEST(ListIndicator, AStripDragWithNoListBelowTheTitleMovesNothing) {
  const lists::ListLayout layout{240, 26, 26, 28};
  lists::ListModel model = numberedRows(20);
  model.scroll = -7;
  EXPECT_EQ(lists::scrollForMark(model, layout, 100), -7);
}

TEST_F(ListWindowTest, TheMenuIsDrawnOverTheListAsLastShown) {
  list_ = numberedRows(20);
  list_.selected = 1;
  open();
  const int row1 = rowTop(1) + 10, row3 = rowTop(3) + 10;
  EXPECT_EQ(at(5, row1), colourOf(lc::Selected));
  // The list changes, but is not painted again before the menu opens.
  list_.selected = 3;
  menu_ = numberedRows(3);
  lists::openListMenu(window_, menu_);
  platform::pumpMessages();
  EXPECT_EQ(at(5, row1), colourOf(lc::Selected));  // left of the panel's frame
  EXPECT_EQ(at(5, row3), colourOf(lc::IconColumn));
  EXPECT_EQ(at(11, 100), colourOf(lc::Selected));                 // the frame
  EXPECT_EQ(at(200, 13 + 3 * kR + 5), colourOf(lc::Background));  // the panel

  // While the menu is open the list behind it stays as it was.
  list_.selected = 5;
  lists::showListSelection(window_);
  key(platform::KeyDown);
  EXPECT_EQ(at(5, row1), colourOf(lc::Selected));
  EXPECT_EQ(at(200, 13 + 5), colourOf(lc::Selected));  // the menu's row 0

  softKey(kLeftCommand);
  EXPECT_EQ(at(5, row1), colourOf(lc::IconColumn));
  EXPECT_EQ(at(5, rowTop(5) + 10), colourOf(lc::Selected));
  EXPECT_EQ(at(11, 100), colourOf(lc::IconColumn));
}

TEST_F(ListWindowTest, OnlyTheRowsOnTheFaceAreVisited) {
  list_ = numberedRows(10000);
  platform::Surface target(kW, kH);
  // 242 pixels of list show at most ten rows of 28; one more is looked at to stop.
  for (const int32_t scroll : {0, -14, -kR * 5000, -kR * 5000 - 27, 242 - kR * 10000}) {
    list_.scroll = scroll;
    list_.selected = 5000;
    const int visited = lists::paintList(target, skin_, list_, false);
    EXPECT_GE(visited, 9) << scroll;
    EXPECT_LE(visited, 11) << scroll;
  }
  list_.scroll = -kR * 5000;  // row 5000 at the top
  lists::paintList(target, skin_, list_, false);
  EXPECT_EQ(target.pixel(100, kT0 + 5), colourOf(lc::Selected));
  EXPECT_EQ(target.pixel(100, kT0 + kR + 5), colourOf(lc::Background));
}

TEST_F(ListWindowTest, ShortSkinTablesGetTheFixedDefaults) {
  skin::SkinFile file = listSkinFile();
  file.listColours = {lc::Background, lc::Text, lc::Title};
  file.listMetrics = {kT0, 14};
  useSkin(file);
  list_ = numberedRows(3);
  list_.selected = 1;
  list_.items[0].checked = true;
  open();
  const auto defaultColour = [](size_t i) { return colourOf(skin::kDefaultListColours[i]); };
  const int r = skin::kDefaultListMetrics[skin::metric::RowHeight];
  EXPECT_EQ(at(1, kT0 + 3 * r + 5), defaultColour(skin::colour::IconColumn));
  EXPECT_EQ(at(3, kT0 + 3), defaultColour(skin::colour::CheckFill));
  EXPECT_EQ(at(100, kT0 + r + 5), defaultColour(skin::colour::SelectedFill));
  EXPECT_EQ(at(100, kT0), defaultColour(skin::colour::Separator));
  EXPECT_EQ(at(100, kH - 1), colourOf(lc::Background));
  EXPECT_EQ(at(kW - 1, kT0),
            colourOf(static_cast<uint32_t>(skin::kDefaultListMetrics[skin::metric::ScrollMark])));
}

TEST_F(ListWindowTest, ExtremeMetricsNeitherOverflowNorDivideByZero) {
  struct Case {
    int32_t titleHeight, rowHeight;
  };
  for (const Case c :
       {Case{INT32_MAX, INT32_MAX}, Case{INT32_MIN, 0}, Case{kH, INT32_MIN}, Case{-50, 1}}) {
    skin::SkinFile file = listSkinFile();
    file.listMetrics = {c.titleHeight, 10, 0, c.rowHeight, 10, 0, 0, lc::Mark};
    useSkin(file);
    list_ = numberedRows(50);
    list_.checkable = true;
    open();
    for (uint32_t k : {platform::KeyUp, platform::KeyDown, platform::KeyAction}) key(k);
    for (int x : {5, 100, 239}) {
      press(x, 100);
      move(x, 250);
      move(x, 0);
      release(x, 0);
    }
    lists::showListSelection(window_);
    EXPECT_LE(list_.scroll, 0);
    platform::destroyWindow(window_);
    take();
  }
}

}  // namespace
