// The list window's behaviour: creation, the owner's messages, keys, the
// stylus gestures, menu mode and its soft keys, and when it goes away.

#include "lists/list_window.h"

#include <gtest/gtest.h>

#include "lists/list_window_fixture.h"
#include "platform/screen/ui_automation.h"

using namespace qv;
using namespace qv::test;
using N = lists::ListNotification;

namespace {

// The panel of the menu on the 240 x 268 face: (12, 13)-(228, 254).
constexpr int kPanelTop = 13;

// The window sits directly above the soft-key bar on a 320-pixel screen, its client area is
// exactly kW by kH, it becomes the active window, and creating it reports nothing to the owner.
TEST_F(ListWindowTest, CreateShowsTheWindowAboveTheSoftKeyBarWithItsTexts) {
  ASSERT_NE(open(), platform::kNoWindow);
  EXPECT_EQ(lists::listWindow(), window_);
  EXPECT_EQ(platform::activeWindow(), window_);
  EXPECT_EQ(platform::caption(window_), u"Caption");
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"Playlist");
  EXPECT_EQ(platform::windowRect(window_).bottom, 320 - platform::softKeyBarHeight());
  EXPECT_EQ(platform::clientSize(window_), (platform::Size{kW, kH}));
  EXPECT_FALSE(lists::listMenuOpen());
  EXPECT_TRUE(take().empty());
}

// Once the window class is unregistered, create returns kNoWindow and leaves the main window
// active.
TEST_F(ListWindowTest, WithoutTheClassCreateMakesNothing) {
  lists::unregisterListWindowClass();
  EXPECT_EQ(open(), platform::kNoWindow);
  EXPECT_EQ(lists::listWindow(), platform::kNoWindow);
  EXPECT_EQ(platform::activeWindow(), main_);
}

TEST_F(ListWindowTest, TheOwnersMessagesSetCaptionSoftKeysAndModel) {
  open();
  // setListSoftKey takes index 0 or 1; the call with index 2 must leave both shown texts as they
  // were.
  lists::setListCaption(window_, u"Playlist editor");
  EXPECT_EQ(platform::caption(window_), u"Playlist editor");
  lists::setListSoftKey(window_, 0, u"Options");
  lists::setListSoftKey(window_, 1, u"Browser");
  lists::setListSoftKey(window_, 2, u"Nowhere");
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Options");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"Browser");

  // Once setListModel is called, painting and keys use the new model; at y = kT0 + kR + 5 the
  // highlight of its row 1 shows, and a key moves other.selected from 1 to 2 while list_ keeps -1.
  lists::ListModel other = numberedRows(3);
  other.selected = 1;
  lists::setListModel(window_, other);
  platform::pumpMessages();
  EXPECT_EQ(at(100, kT0 + kR + 5), colourOf(lc::Selected));
  current_ = &other;
  key(platform::KeyDown);
  EXPECT_EQ(other.selected, 2);
  EXPECT_EQ(list_.selected, -1);
}

TEST_F(ListWindowTest, KeysMoveTheSelectionWrappingAndKeepItInView) {
  // The key steps below run in order, each starting where the last one stopped. The down key keeps
  // a row's bottom at least 10 pixels above the face's edge. Row 8's bottom is 26 + 9 * 28 = 278
  // and must reach 268 - 10 = 258, which gives scroll -20. Row 9 gives -48. Up from 0 wraps to row
  // 19 at the end of the scroll, and down from 19 wraps to row 0 at scroll 0.
  list_ = numberedRows(20);  // 560 pixels of rows: the scroll runs from 0 to 242 - 560 = -318
  open();
  struct Step {
    uint32_t key;
    int times;
    int32_t selected, scroll;
  };
  const Step steps[] = {
      {platform::KeyDown, 1, 0, 0},   {platform::KeyUp, 1, 19, -318},
      {platform::KeyUp, 1, 18, -318}, {platform::KeyDown, 2, 0, 0},
      {platform::KeyDown, 7, 7, 0},   {platform::KeyDown, 1, 8, -20},  // bottom 10 above the edge
      {platform::KeyDown, 1, 9, -48}, {platform::KeyUp, 1, 8, -48},
  };
  for (const Step& step : steps) {
    for (int i = 0; i < step.times; ++i) key(step.key);
    EXPECT_EQ(list_.selected, step.selected) << step.key << " to " << step.selected;
    EXPECT_EQ(list_.scroll, step.scroll) << step.key << " to " << step.selected;
  }
  // Left and right report nothing. The action key reports the selected row and leaves the scroll
  // alone.
  key(platform::KeyLeft);
  key(platform::KeyRight);
  EXPECT_TRUE(take().empty());
  key(platform::KeyAction);
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 8}}));
  EXPECT_EQ(list_.scroll, -48);
}

// Row 15 is brought up from below: its bottom, 26 + 16 * 28 = 474, lands 10 pixels above 268, so
// scroll = -216. Row 2 is brought down from above: its top lands 10 below the bar, so scroll = 10
// - 56 = -46.
TEST_F(ListWindowTest, ShowSelectionScrollsTheChosenRowIntoView) {
  list_ = numberedRows(20);
  open();
  list_.selected = 15;
  lists::showListSelection(window_);
  EXPECT_EQ(list_.scroll, 268 - 16 * kR - kT0 - 10);
  list_.selected = 2;
  lists::showListSelection(window_);
  EXPECT_EQ(list_.scroll, 10 - 2 * kR);  // the top 10 below the title bar
  // With no selection, showListSelection puts the scroll back at 0.
  list_.selected = -1;
  lists::showListSelection(window_);
  EXPECT_EQ(list_.scroll, 0);
}

// Each pass opens a fresh empty window, once plain and once checkable. Keys leave the selection at
// -1. An action key or a tap still reports ItemActivated with -1.
TEST_F(ListWindowTest, AnEmptyListSelectsNothingAndReportsMinusOne) {
  for (const bool checkable : {false, true}) {
    list_ = lists::ListModel();
    list_.checkable = checkable;
    open();
    for (uint32_t k : {platform::KeyDown, platform::KeyUp, platform::KeyDown}) {
      key(k);
      EXPECT_EQ(list_.selected, -1);
      EXPECT_EQ(list_.scroll, 0);
    }
    key(platform::KeyAction);
    tap(100, 100);
    EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, -1}, {N::ItemActivated, -1}}));
    // The icon column of a checkable list has nothing to toggle and stays quiet.
    tap(10, 100);
    const std::vector<Report> iconColumn = take();
    if (checkable)
      EXPECT_TRUE(iconColumn.empty());
    else
      EXPECT_EQ(iconColumn, (std::vector<Report>{{N::ItemActivated, -1}}));
    // The window is destroyed before the next pass so open() starts clean; take() then empties the
    // queue, which still holds the destroy report.
    platform::destroyWindow(window_);
    take();
  }
}

// The row is (y - kT0 - scroll) / kR, and any y past the last row gives -1. For example, kT0 + 3 *
// kR is the first pixel after row 2. The press selects straight away, and the release reports the
// row.
TEST_F(ListWindowTest, ATapActivatesTheRowUnderItAndNoneBelowTheLast) {
  list_ = numberedRows(3);
  open();
  struct Tap {
    int y;
    int32_t row;
  };
  const Tap taps[] = {{kT0, 0},           {kT0 + kR - 1, 0}, {kT0 + kR, 1}, {kT0 + 3 * kR - 1, 2},
                      {kT0 + 3 * kR, -1}, {kH - 1, -1}};
  for (const Tap& t : taps) {
    press(100, t.y);
    EXPECT_EQ(list_.selected, t.row) << t.y;  // lit at once
    release(100, t.y);
    EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, t.row}})) << t.y;
  }
}

// With scroll -100, a tap at kT0 lands 100 pixels into the rows, and 100 / 28 truncates to row 3.
TEST_F(ListWindowTest, ATapOnAScrolledListCountsFromTheScroll) {
  list_ = numberedRows(20);
  list_.scroll = -100;
  open();
  tap(100, kT0);  // 100 pixels into the rows: row 3
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 3}}));
}

// Moves of up to 10 pixels from the press keep it a tap, and the report names the row under the
// release: (170 - 26) / 28 = 5.
TEST_F(ListWindowTest, TenPixelsAwayIsStillATapElevenMakeADragEvenWhenItComesBack) {
  list_ = numberedRows(20);
  open();
  press(100, 160);  // row 4
  EXPECT_EQ(list_.selected, 4);
  move(100, 170);
  move(100, 150);
  EXPECT_EQ(list_.scroll, 0);
  release(100, 170);  // the row under the release: 5
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 5}}));

  // Once a move passes 10 pixels, the scroll follows the stylus pixel for pixel, so 11 up gives
  // -11. It stays a drag even after coming back. On release it reports nothing, and the row lit by
  // the press stays selected.
  press(100, 200);  // row 6
  move(100, 190);
  EXPECT_EQ(list_.scroll, 0);
  move(100, 189);
  EXPECT_EQ(list_.scroll, -11);
  move(100, 100);
  EXPECT_EQ(list_.scroll, -100);
  move(100, 200);  // back where it began: still a drag
  EXPECT_EQ(list_.scroll, 0);
  release(100, 200);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(list_.selected, 6);
  // Moves after the release leave the scroll as it is.
  move(100, 50);  // a move after the release does nothing
  EXPECT_EQ(list_.scroll, 0);

  // A drag in the icon column of a checkable list toggles nothing either.
  list_.checkable = true;
  press(10, 200);
  move(10, 180);
  move(10, 200);
  release(10, 200);
  EXPECT_TRUE(take().empty());
  for (const lists::ListItem& item : list_.items) EXPECT_FALSE(item.checked);
}

// Dragging far beyond either end holds the scroll at -318, which is 242 minus 560 pixels of rows,
// or at 0. Neither drag reports anything.
TEST_F(ListWindowTest, ADragStopsAtBothEndsOfTheList) {
  list_ = numberedRows(20);
  open();
  press(100, 250);
  move(100, 30);
  move(100, -400);
  EXPECT_EQ(list_.scroll, -318);
  release(100, -400);
  press(100, 30);
  move(100, 250);
  move(100, 600);
  EXPECT_EQ(list_.scroll, 0);
  release(100, 600);
  EXPECT_TRUE(take().empty());
}

// Three rows take 84 pixels, fewer than the 242 below the title. So drags, the strip, keys and
// showListSelection all leave the scroll at 0.
TEST_F(ListWindowTest, AListShorterThanTheFaceNeverScrolls) {
  list_ = numberedRows(3);
  open();
  const auto expectTop = [&](const char* what) { EXPECT_EQ(list_.scroll, 0) << what; };
  press(100, 200);
  move(100, 50);
  expectTop("drag up");
  move(100, 260);
  expectTop("drag down");
  release(100, 260);
  press(230, 100);
  for (int y : {30, 150, 267}) {
    move(230, y);
    expectTop("strip");
  }
  release(230, 267);
  for (int i = 0; i < 5; ++i) {
    key(platform::KeyUp);
    expectTop("up");
  }
  lists::showListSelection(window_);
  expectTop("show selection");
}

// In a checkable list a tap with x below kR flips the row's check mark and moves the highlight
// without a report. Tapping the same row again clears it.
TEST_F(ListWindowTest, ACheckableListTogglesInTheIconColumnAndStillMovesTheHighlight) {
  list_ = numberedRows(5);
  list_.checkable = true;
  open();
  const int row2 = kT0 + 2 * kR + 5, row3 = kT0 + 3 * kR + 5;
  tap(5, row2);
  EXPECT_TRUE(list_.items[2].checked);
  EXPECT_EQ(list_.selected, 2);
  tap(kR - 1, row3);  // the icon column's last pixel
  EXPECT_TRUE(list_.items[3].checked);
  EXPECT_EQ(list_.selected, 3);
  tap(5, row2);
  EXPECT_FALSE(list_.items[2].checked);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(at(3, kT0 + 3 * kR + 3), colourOf(lc::Check));  // the mark is painted

  // x = kR is the first pixel right of the icon column, so this tap activates row 2 and leaves its
  // check alone.
  tap(kR, row2);  // right of the icon column: the row is activated
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 2}}));
  EXPECT_FALSE(list_.items[2].checked);
  // A tap below the last row reports nothing and clears the selection to -1.
  tap(5, kT0 + 6 * kR);  // below the last row: nothing
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(list_.selected, -1);

  // Once checkable is false, the icon column activates the row like the rest of it, and the checks
  // stay as they are.
  list_.checkable = false;  // a list that is not checkable activates there
  tap(5, row3);
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 3}}));
  EXPECT_TRUE(list_.items[3].checked);
}

// A press in the strip selects no row. Each move then sets the scroll in proportion. For y = 87:
// (87 - 26) * -318 / 242 = -80.16, which truncates to -80. A y of 0 gives a positive value, and
// that is clamped to 0.
TEST_F(ListWindowTest, TheStripJumpsTheListInProportion) {
  list_ = numberedRows(20);  // scrolls from 0 to -318
  open();
  press(239, 100);
  EXPECT_EQ(list_.selected, -1);
  EXPECT_EQ(list_.scroll, 0);
  struct Step {
    int y;
    int32_t scroll;
  };
  // scroll = (y - 26) / 242 * -318, truncated, then clamped.
  const Step steps[] = {{147, -159}, {87, -80}, {kH, -318}, {400, -318}, {kT0, 0}, {0, 0}};
  for (const Step& s : steps) {
    move(239, s.y);
    EXPECT_EQ(list_.scroll, s.scroll) << s.y;
  }
  // The release reports nothing and keeps the scroll that the last move set.
  move(239, 147);
  release(239, 147);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(list_.selected, -1);
  EXPECT_EQ(list_.scroll, -159);
}

TEST_F(ListWindowTest, TheStripBeginsAtTwoIndicatorRadiiAndFifteenPixelsFromTheRight) {
  list_ = numberedRows(20);
  open();
  struct Case {
    int x;
    bool selects;
  };
  // At y = 100 a press just left of the strip selects row (100 - 26) / 28 = 2 and its release
  // reports it. At kStripLeft the same press selects nothing and reports nothing.
  for (const Case c : {Case{kStripLeft - 1, true}, Case{kStripLeft, false}}) {
    list_.selected = -1;
    press(c.x, 100);
    EXPECT_EQ(list_.selected, c.selects ? 2 : -1) << c.x;
    release(c.x, 100);
    EXPECT_EQ(take().size(), c.selects ? 1u : 0u) << c.x;
  }
}

// TitleTapped comes only when both the press and the release are in the bar (y < kT0). A release
// at kT0 is already on row 0 and counts for nothing. A move in between scrolls nothing.
TEST_F(ListWindowTest, TheTitleReportsOnlyAPressAndAReleaseInsideIt) {
  list_ = numberedRows(5);
  open();
  press(100, 10);
  release(100, 100);
  press(100, 10);
  release(100, kT0);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(list_.selected, -1);
  press(100, 10);
  move(100, 100);
  release(100, kT0 - 1);
  EXPECT_EQ(take(), (std::vector<Report>{{N::TitleTapped, -1}}));
  EXPECT_EQ(list_.scroll, 0);
}

// Command 1203 is not one of the two soft-key commands and is ignored. The device keys F1 and F2
// report the same as the left and right soft keys.
TEST_F(ListWindowTest, SoftKeysInListModeReachTheOwner) {
  open();
  softKey(kLeftCommand);
  softKey(kRightCommand);
  softKey(1203);  // not one of the window's
  EXPECT_EQ(take(), (std::vector<Report>{{N::LeftSoftKey, -1}, {N::RightSoftKey, -1}}));
  platform::injectKey(platform::DeviceKey::F1);  // the device's soft keys
  platform::injectKey(platform::DeviceKey::F2);
  platform::pumpMessages();
  EXPECT_EQ(take(), (std::vector<Report>{{N::LeftSoftKey, -1}, {N::RightSoftKey, -1}}));
}

// Opening the menu resets its model to no selection and scroll 0. The soft keys become Cancel and
// OK. A soft-key text set while the menu is open is stored for the list and only shown after the
// menu closes.
TEST_F(ListWindowTest, TheMenuShowsCancelAndOkAndGivesTheListTextsBack) {
  list_ = numberedRows(5);
  open();
  menu_ = numberedRows(4);
  menu_.selected = 3;
  menu_.scroll = -5;
  lists::openListMenu(window_, menu_);
  EXPECT_TRUE(lists::listMenuOpen());
  EXPECT_EQ(menu_.selected, -1);
  EXPECT_EQ(menu_.scroll, 0);
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Cancel");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"OK");
  lists::setListSoftKey(window_, 1, u"Editor");  // kept for the list
  EXPECT_EQ(platform::softKeyText(window_, 1), u"OK");

  // The left soft key and closeListMenu both close the menu without a report and bring back the
  // list's soft-key texts.
  softKey(kLeftCommand);  // closes without telling the owner
  EXPECT_FALSE(lists::listMenuOpen());
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
  EXPECT_EQ(platform::softKeyText(window_, 1), u"Editor");

  lists::openListMenu(window_, menu_);
  lists::closeListMenu(window_);
  EXPECT_FALSE(lists::listMenuOpen());
  EXPECT_EQ(platform::softKeyText(window_, 0), u"Up");
  EXPECT_TRUE(take().empty());
}

// With no menu row highlighted, the right soft key reports -1. Keys move the menu's selection and
// leave the list's. The right soft key, the action key and a panel tap each report a menu row. The
// panel's row is counted from kPanelTop: 13 + 28 + 5 lies in row 1.
TEST_F(ListWindowTest, InTheMenuTheRightSoftKeyChoosesTheHighlightedRow) {
  list_ = numberedRows(5);
  list_.selected = 2;
  open();
  menu_ = numberedRows(4);
  lists::openListMenu(window_, menu_);
  softKey(kRightCommand);
  EXPECT_EQ(take(), (std::vector<Report>{{N::MenuEntryChosen, -1}}));
  key(platform::KeyDown);  // the panel's selection, not the list's
  EXPECT_EQ(menu_.selected, 0);
  EXPECT_EQ(list_.selected, 2);
  softKey(kRightCommand);
  key(platform::KeyAction);
  tap(100, kPanelTop + kR + 5);  // row 1 of the panel
  EXPECT_EQ(take(),
            (std::vector<Report>{
                {N::MenuEntryChosen, 0}, {N::MenuEntryChosen, 0}, {N::MenuEntryChosen, 1}}));
  EXPECT_TRUE(lists::listMenuOpen());  // the owner decides when it closes
  EXPECT_EQ(list_.selected, 2);
  EXPECT_EQ(list_.scroll, 0);
}

// replaceListMenu resets the new model the same way as opening. Up from -1 then wraps to its last
// row, 11, and the old model keeps its 0.
TEST_F(ListWindowTest, ReplacingTheMenuStartsTheNewOneAtTheTop) {
  open();
  menu_ = numberedRows(4);
  lists::openListMenu(window_, menu_);
  key(platform::KeyDown);
  lists::ListModel second = numberedRows(12);
  second.selected = 7;
  second.scroll = -30;
  lists::replaceListMenu(window_, second);
  EXPECT_EQ(second.selected, -1);
  EXPECT_EQ(second.scroll, 0);
  key(platform::KeyUp);
  EXPECT_EQ(second.selected, 11);
  EXPECT_EQ(menu_.selected, 0);
}

// The owner's callback may open and close the menu while a report is being handled. After closing,
// the list's own right soft-key text is back.
TEST_F(ListWindowTest, AnOwnerMayOpenTheMenuFromItsCallback) {
  list_ = numberedRows(5);
  menu_ = numberedRows(3);
  open();
  onReport_ = [&](N code) {
    if (code == N::ItemActivated) lists::openListMenu(window_, menu_);
    if (code == N::MenuEntryChosen) lists::closeListMenu(window_);
  };
  tap(100, kT0 + 5);
  EXPECT_TRUE(lists::listMenuOpen());
  tap(100, kPanelTop + 2 * kR + 5);
  EXPECT_FALSE(lists::listMenuOpen());
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 0}, {N::MenuEntryChosen, 2}}));
  EXPECT_EQ(platform::softKeyText(window_, 1), u"Playlist");
}

// Bringing the main window to the front destroys the list and reports ListDestroyed once. A second
// activation reports nothing more.
TEST_F(ListWindowTest, ActivatingTheMainWindowDestroysTheListAndTellsTheOwnerOnce) {
  open();
  platform::bringToFront(main_);
  platform::pumpMessages();
  EXPECT_FALSE(platform::isWindow(window_));
  EXPECT_EQ(lists::listWindow(), platform::kNoWindow);
  EXPECT_EQ(platform::activeWindow(), main_);
  EXPECT_EQ(take(), (std::vector<Report>{{N::ListDestroyed, -1}}));
  platform::bringToFront(main_);
  platform::pumpMessages();
  EXPECT_TRUE(take().empty());

  // The navigation bar's close button returns to the main window the same way.
  open();
  // The Escape device key, the navigation bar's close, takes the same path.
  platform::injectKey(platform::DeviceKey::Escape);
  platform::pumpMessages();
  EXPECT_FALSE(platform::isWindow(window_));
  EXPECT_EQ(take(), (std::vector<Report>{{N::ListDestroyed, -1}}));
}

// Another window in front does not destroy the list, and the list becomes active again once that
// window is gone.
TEST_F(ListWindowTest, AnotherWindowInFrontLeavesTheListAlone) {
  open();
  const platform::Window other = platform::createWindow(u"WndTestMainClass", u"Other");
  platform::pumpMessages();
  EXPECT_EQ(platform::activeWindow(), other);
  EXPECT_TRUE(platform::isWindow(window_));
  platform::destroyWindow(other);
  platform::pumpMessages();
  EXPECT_EQ(platform::activeWindow(), window_);
  EXPECT_TRUE(take().empty());
}

// The second open destroys the first window, and that destroy is reported as ListDestroyed with
// -1.
TEST_F(ListWindowTest, ASecondCreateReplacesTheFirstWindow) {
  const platform::Window first = open();
  const platform::Window second = open();
  EXPECT_NE(second, platform::kNoWindow);
  EXPECT_FALSE(platform::isWindow(first));
  EXPECT_EQ(lists::listWindow(), second);
  EXPECT_EQ(take(), (std::vector<Report>{{N::ListDestroyed, -1}}));
}

// Destroying the window from inside the ItemActivated callback is reported straight after it. That
// ListDestroyed report carries 0, the row of the tap.
TEST_F(ListWindowTest, AnOwnerMayDestroyTheWindowFromItsCallback) {
  list_ = numberedRows(3);
  open();
  onReport_ = [&](N code) {
    if (code == N::ItemActivated) platform::destroyWindow(window_);
  };
  tap(100, kT0 + 5);
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, 0}, {N::ListDestroyed, 0}}));
  EXPECT_EQ(lists::listWindow(), platform::kNoWindow);
}

// With a null model the window paints only the background, the key changes nothing, and the tap
// reports ItemActivated with -2.
TEST_F(ListWindowTest, ANullModelShowsAnEmptyList) {
  window_ = lists::createListWindow(platform::ShowCommand::Show, u"", u"", u"", nullptr, owner());
  platform::pumpMessages();
  current_ = nullptr;
  key(platform::KeyDown);
  tap(100, 100);
  EXPECT_EQ(take(), (std::vector<Report>{{N::ItemActivated, -2}}));
  EXPECT_EQ(at(100, 100), colourOf(lc::Background));
}

}  // namespace
