/*
 * Drives dialogs, message boxes and soft-key menus through a headless UI session, injecting stylus
 * taps, keys and text and checking the results, focus and commands they produce. DialogTest::SetUp
 * registers a plain window class whose procedure records each command id into mainCommands_, then
 * creates the main window under the dialogs. Each dialog test fills a DialogScript and hands it to
 * runScriptedDialog with a template: init runs before the dialog shows, shown runs once it is
 * visible, and onMessage sees its messages. recording() builds a script that fills commands_ and
 * ends the dialog when either button is clicked. SoftKeyMenuTest adds a soft-key bar with a menu
 * to the main window.
 */
#include "platform/widgets/dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_menu.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/message_box.h"
#include "support/dialog_script.h"
#include "support/headless_ui.h"
#include "util/text.h"

using namespace qv::platform;
using qv::test::centreOf;
using qv::test::DialogScript;
using qv::test::runScriptedDialog;
using qv::test::tap;

namespace {

// Control ids of kControls. The kArrows entry in the template ends with kNumber, and the tests
// expect the arrows to step that number field.
constexpr uint32_t kList = 10, kNumber = 20, kArrows = 21, kSlider = 30, kCheck = 40, kEdit = 50,
                   kButton = 60, kDefault = 61;

// Template order is focus order: the label and the arrows take no focus, so Down moves kList,
// kNumber, kSlider, kCheck, kEdit, kButton, kDefault. The arrows cover the right end of the number
// field, from 41 to 41+11 = 52 = 4+48.
constexpr ControlTemplate kControls[] = {
    {ControlKind::Static, kNoControlId, 4, 4, 60, 8, u"Choice"},
    {ControlKind::DropDownList, kList, 64, 2, 70, 40},
    {ControlKind::NumberField, kNumber, 4, 18, 48, 14},
    {ControlKind::UpDown, kArrows, 41, 18, 11, 14, {}, 0, kNumber},
    {ControlKind::Slider, kSlider, 60, 16, 74, 17},
    {ControlKind::CheckBox, kCheck, 4, 36, 60, 10, u"Check"},
    {ControlKind::EditField, kEdit, 70, 34, 64, 14},
    {ControlKind::Button, kButton, 4, 52, 50, 14, u"Other"},
    {ControlKind::DefaultButton, kDefault, 84, 52, 50, 14, u"OK"},
};
// The caption "Test" is checked when the dialog shows; 138 by 70 holds the controls, the widest
// reaching 84+50 = 134 across and 52+14 = 66 down.
constexpr DialogTemplate kTemplate{900, u"Test", u"Tahoma", 8, 138, 70, kControls};

// One recorded command, as a control id and a notification code taken from the command's first
// parameter; the defaulted == lets vectors of them be compared in EXPECT_EQ.
struct Command {
  uint32_t id;
  uint32_t code;
  bool operator==(const Command&) const = default;
};

// A headless session with a plain main window under the dialogs.
class DialogTest : public ::testing::Test {
 protected:
  // Stops the test at once if the headless session did not start.
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    ASSERT_TRUE(registerClass(
        {u"WndPlainClass", [this](Window w, uint32_t m, uintptr_t f, intptr_t s) -> intptr_t {
           // Only MsgCommand ids are kept; every message still goes on to defaultProcedure, so the
           // window behaves as a plain one.
           if (m == MsgCommand) mainCommands_.push_back(commandId(f));
           return defaultProcedure(w, m, f, s);
         }}));
    main_ = createWindow(u"WndPlainClass", u"Main");
    ASSERT_NE(main_, kNoWindow);
    // Lets the messages from creating the main window be handled before a test starts injecting
    // input.
    pumpMessages();
  }

  // Records every command; ends the dialog with the id of a pressed button.
  DialogScript recording() {
    DialogScript script;
    // Returning 0 leaves every message other than the two button clicks to the dialog's default
    // handling.
    script.onMessage = [this](Window d, uint32_t m, uintptr_t f, intptr_t) -> intptr_t {
      if (m != MsgCommand) return 0;
      commands_.push_back({commandId(f), commandCode(f)});
      const uint32_t id = commandId(f);
      // Only a click notification from kButton or kDefault ends the dialog, with that button's id
      // as its result; every other command is only recorded.
      if ((id == kButton || id == kDefault) && commandCode(f) == NotifyClicked)
        return endDialog(d, id);
      return 0;
    };
    return script;
  }

  // Every command the scripted dialog received, in order.
  std::vector<Command> commands_;
  // Command ids that reached the main window, from soft keys and their menus.
  std::vector<uint32_t> mainCommands_;
  Window main_ = kNoWindow;
  // The session under every window here; closing it destroys the windows it holds.
  qv::test::HeadlessUi ui_;
};

// The close button is the square at the top right of the navigation bar. For example, with a bar
// 26 high on a 240-wide screen, its centre is (227, 13).
Point navigationCloseButton() {
  const int bar = navigationBarHeight();
  return {screenSize().width - bar / 2, bar / 2};
}

TEST_F(DialogTest, ReturnsTheButtonThatEndedIt) {
  // Stylus on either button; action presses the default button from a field;
  // the navigation bar's close button is Done (kIdOk) when the procedure leaves it alone.
  enum class How { TapButton, TapDefault, ActionFromField, CloseButton, EscapeKey };
  struct Case {
    How how;
    intptr_t result;
  };
  // The close button and Escape both end with kIdOk, because recording() reacts only to clicks of
  // the two template buttons.
  for (const Case& c : {Case{How::TapButton, kButton}, Case{How::TapDefault, kDefault},
                        Case{How::ActionFromField, kDefault}, Case{How::CloseButton, kIdOk},
                        Case{How::EscapeKey, kIdOk}}) {
    DialogScript script = recording();
    script.shown = [&](Window d) {
      EXPECT_EQ(activeWindow(), d);
      EXPECT_EQ(caption(d), u"Test");
      switch (c.how) {
        case How::TapButton:
          tap(centreOf(itemScreenRect(d, kButton)));
          break;
        case How::TapDefault:
          tap(centreOf(itemScreenRect(d, kDefault)));
          break;
        case How::ActionFromField:
          // Return is sent from the edit field, not from a button, so a kDefault result shows that
          // the DefaultButton takes the action key.
          setItemFocus(d, kEdit);
          injectKey(DeviceKey::Return);
          pumpMessages();
          break;
        case How::CloseButton:
          tap(navigationCloseButton());
          break;
        case How::EscapeKey:
          injectKey(DeviceKey::Escape);
          pumpMessages();
          break;
      }
    };
    // Streaming the How value labels which case failed.
    EXPECT_EQ(runScriptedDialog(kTemplate, script), c.result) << static_cast<int>(c.how);
    // Once the dialog has ended, activation must be back on the main window.
    EXPECT_FALSE(isDialog(activeWindow()));
    EXPECT_EQ(activeWindow(), main_);
  }
}

TEST_F(DialogTest, DialogEndedWhileStartingIsNeverShown) {
  std::vector<Window> activated;
  DialogScript script;
  // The dialog is ended from init, before it is shown; its result must still be 42.
  script.init = [](Window d) { endDialog(d, 42); };
  script.onMessage = [&](Window d, uint32_t m, uintptr_t f, intptr_t) -> intptr_t {
    // A first parameter of 1 marks activation; any such message would mean the dialog was shown
    // after all.
    if (m == MsgActivate && f == 1) activated.push_back(d);
    return 0;
  };
  EXPECT_EQ(runScriptedDialog(kTemplate, script), 42);
  EXPECT_TRUE(activated.empty());
  EXPECT_EQ(activeWindow(), main_);
  // Ending a dialog with no window must report failure.
  EXPECT_FALSE(endDialog(kNoWindow, 1));
}

TEST_F(DialogTest, ButtonPressedAndDraggedOffSendsNothing) {
  DialogScript script = recording();
  script.shown = [&](Window d) {
    const Rect button = itemScreenRect(d, kButton);
    // Pressing on the button, dragging 30 pixels past its bottom-right corner and releasing there
    // must not count as a click.
    injectStylus(StylusPhase::Down, centreOf(button));
    injectStylus(StylusPhase::Move, {button.right + 30, button.bottom + 30});
    injectStylus(StylusPhase::Up, {button.right + 30, button.bottom + 30});
    pumpMessages();
  };
  // Nothing ended the dialog, so the script reports kScriptUnfinished.
  EXPECT_EQ(runScriptedDialog(kTemplate, script), qv::test::kScriptUnfinished);
  EXPECT_TRUE(commands_.empty());
}

TEST_F(DialogTest, UpDownStepsFromTheTypedNumberWithinRangeAndRewritesTheField) {
  // Range 1000..5000, step 100, starting at 1500; the field may be retyped first.
  struct Case {
    std::string typed;  // replaces the field's text; "-" leaves it alone
    int direction;      // +1 up arrow, -1 down arrow
    int32_t expected;
  };
  // The typed text is clamped into range before the step. "4950" up gives 5000, not 5050; "200"
  // down reads as 1000 and stays there; "200" up reads as 1000 and gives 1100; "99999" down reads
  // as 5000 and gives 4900. An empty field steps from the held 1500.
  for (const Case& c :
       {Case{"-", 1, 1600}, Case{"-", -1, 1400}, Case{"2000", 1, 2100}, Case{"2000", -1, 1900},
        Case{"4950", 1, 5000}, Case{"200", -1, 1000}, Case{"200", 1, 1100}, Case{"99999", -1, 4900},
        Case{"", 1, 1600}, Case{"1500", 1, 1600}}) {
    DialogScript script = recording();
    script.init = [](Window d) {
      // The range is given high end first, so the arrows must order its ends themselves.
      setItemRange(d, kArrows, 5000, 1000);  // either end first
      setItemStep(d, kArrows, 100);
      setItemPosition(d, kArrows, 1500);
    };
    std::u16string field;
    int32_t position = 0;
    script.shown = [&](Window d) {
      EXPECT_EQ(itemText(d, kNumber), u"1500");
      if (c.typed != "-") {
        tap(centreOf(itemScreenRect(d, kNumber)));
        // Four Backspaces clear the four digits of "1500" before the new text is typed.
        for (int i = 0; i < 4; ++i) sendMessage(d, MsgKeyDown, 8);  // Backspace
        if (!c.typed.empty()) injectText(c.typed);
        pumpMessages();
      }
      const Rect arrows = itemScreenRect(d, kArrows);
      // Taps 3 pixels inside the top edge for the up arrow or inside the bottom edge for the down
      // arrow.
      tap({centreOf(arrows).x, c.direction > 0 ? arrows.top + 3 : arrows.bottom - 3});
      field = itemText(d, kNumber);
      position = itemPosition(d, kArrows);
    };
    // Clears the commands of the previous case, so back() below belongs to this one.
    commands_.clear();
    runScriptedDialog(kTemplate, script);
    EXPECT_EQ(position, c.expected) << c.typed << " " << c.direction;
    // The field is rewritten with the new position even when the typed text was out of range.
    EXPECT_EQ(field, qv::util::decimal(c.expected)) << c.typed << " " << c.direction;
    ASSERT_FALSE(commands_.empty());
    EXPECT_EQ(commands_.back(), (Command{kArrows, NotifyPositionChanged}));
  }
}

TEST_F(DialogTest, RightAndLeftStepTheArrowsOfAFocusedField) {
  DialogScript script = recording();
  // From 50 with step 5, Right, Right, Left give 55, 60, 55.
  script.init = [](Window d) {
    setItemRange(d, kArrows, 0, 100);
    setItemStep(d, kArrows, 5);
    setItemPosition(d, kArrows, 50);
    // The number field, not its arrows, holds the focus when the keys arrive.
    setItemFocus(d, kNumber);
  };
  std::vector<std::u16string> seen;
  script.shown = [&](Window d) {
    for (DeviceKey key : {DeviceKey::Right, DeviceKey::Right, DeviceKey::Left}) {
      injectKey(key);
      pumpMessages();
      seen.push_back(itemText(d, kNumber));
    }
  };
  runScriptedDialog(kTemplate, script);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"55", u"60", u"55"}));
}

TEST_F(DialogTest, DropDownListSelectsByStylusAndKeys) {
  DialogScript script = recording();
  script.init = [](Window d) {
    // Three rows, with the middle row chosen before the dialog shows.
    for (auto item : {u"Low", u"Normal", u"High"}) addListItem(d, kList, item);
    selectListItem(d, kList, 1);
  };
  std::vector<int> selections;
  script.shown = [&](Window d) {
    EXPECT_EQ(focusedItem(d), kList);  // the first control that takes the focus
    // Stylus: open the list, then tap its first row (it opens below the box).
    const Rect box = itemScreenRect(d, kList);
    tap(centreOf(box));
    // Eight pixels below the box lands on the first row of the opened list.
    tap({centreOf(box).x, box.bottom + 8});
    selections.push_back(listSelection(d, kList));
    // Keys: action opens, down twice moves to the last row, action chooses.
    for (DeviceKey key : {DeviceKey::Return, DeviceKey::Down, DeviceKey::Down, DeviceKey::Return})
      injectKey(key);
    pumpMessages();
    selections.push_back(listSelection(d, kList));
    // Right and left change the choice of the closed list, stopping at its ends.
    for (DeviceKey key : {DeviceKey::Right, DeviceKey::Left, DeviceKey::Left, DeviceKey::Left})
      injectKey(key);
    pumpMessages();
    selections.push_back(listSelection(d, kList));
    // A tap outside an open list closes it without a choice.
    tap(centreOf(box));
    // This point lies just below the navigation bar at the left edge, outside both the box and its
    // opened list.
    tap({2, 2 + navigationBarHeight()});
    selections.push_back(listSelection(d, kList));
    EXPECT_EQ(itemText(d, kList), u"Low");
  };
  runScriptedDialog(kTemplate, script);
  EXPECT_EQ(selections, (std::vector<int>{0, 2, 0, 0}));
  // The first two changes are the stylus pick of row 0 and the keyed pick of row 2; the closing
  // tap adds none.
  const std::vector<Command> changes{{kList, NotifySelectionChanged},
                                     {kList, NotifySelectionChanged},
                                     {kList, NotifySelectionChanged},
                                     {kList, NotifySelectionChanged}};
  EXPECT_EQ(commands_, changes);  // Right to 2 was no change, Left, Left gave 1 then 0
}

TEST_F(DialogTest, SliderReportsItsPositionWhileItMoves) {
  DialogScript script = recording();
  script.init = [](Window d) {
    // With a range of 1 to 120, the middle of the track is about (1+120)/2 = 60.5.
    setItemRange(d, kSlider, 1, 120);
    setItemPosition(d, kSlider, 30);
  };
  std::vector<int32_t> reported;
  // This replaces recording()'s procedure, so commands_ stays empty here; each position notice
  // reads the slider's position at that moment.
  script.onMessage = [&](Window d, uint32_t m, uintptr_t f, intptr_t) -> intptr_t {
    if (m == MsgCommand && commandId(f) == kSlider && commandCode(f) == NotifyPositionChanged)
      reported.push_back(itemPosition(d, kSlider));
    return 0;
  };
  script.shown = [&](Window d) {
    const Rect r = itemScreenRect(d, kSlider);
    const int y = centreOf(r).y;
    injectStylus(StylusPhase::Down, {r.left + 1, y});         // left of the track's start: 1
    injectStylus(StylusPhase::Move, {centreOf(r).x, y});      // the middle
    injectStylus(StylusPhase::Move, {r.right + 40, y + 30});  // past the end: 120
    injectStylus(StylusPhase::Move, {r.right + 50, y});       // no change, no report
    injectStylus(StylusPhase::Up, {r.right + 50, y});
    pumpMessages();
    // Left and right move the focused slider by one.
    injectKey(DeviceKey::Left);
    pumpMessages();
  };
  runScriptedDialog(kTemplate, script);
  // Four reports: the press at 1, the middle, the clamped end at 120, and 119 from the Left key.
  // The move that leaves 120 unchanged adds none.
  ASSERT_EQ(reported.size(), 4u);
  EXPECT_EQ(reported[0], 1);
  // The middle is allowed 2 either way for rounding between pixels and positions.
  EXPECT_NEAR(reported[1], 60, 2);
  EXPECT_EQ(reported[2], 120);
  EXPECT_EQ(reported[3], 119);
}

TEST_F(DialogTest, FieldsTakeTypedTextUpToTheirLimit) {
  DialogScript script = recording();
  // The limit counts UTF-16 units.
  script.init = [](Window d) { setItemTextLimit(d, kEdit, 5); };
  std::u16string edit, number;
  std::optional<int32_t> parsed;
  script.shown = [&](Window d) {
    tap(centreOf(itemScreenRect(d, kEdit)));
    injectText("Jazz \xC3\xA9lan");  // "Jazz élan": stops after five units
    pumpMessages();
    edit = itemText(d, kEdit);
    // A pair of surrogates goes in whole or not at all.
    sendMessage(d, MsgKeyDown, 8);
    sendMessage(d, MsgKeyDown, 8);
    // Each note is a surrogate pair of two units: the first fills the field to 3+2 = 5, and the
    // second would need 7.
    injectText("\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5");  // two notes; only one fits
    pumpMessages();
    EXPECT_EQ(itemText(d, kEdit), u"Jaz\U0001F3B5");
    sendMessage(d, MsgKeyDown, 8);  // erases the whole pair
    EXPECT_EQ(itemText(d, kEdit), u"Jaz");
    // The number field takes digits only.
    tap(centreOf(itemScreenRect(d, kNumber)));
    // Only the digits of "1a2-3 4" are kept, giving "1234"; the letter, the minus sign and the
    // space are dropped.
    injectText("1a2-3 4");
    pumpMessages();
    number = itemText(d, kNumber);
    parsed = itemNumber(d, kNumber);
  };
  runScriptedDialog(kTemplate, script);
  EXPECT_EQ(edit, u"Jazz ");
  EXPECT_EQ(number, u"1234");
  EXPECT_EQ(parsed, 1234);
  ASSERT_FALSE(commands_.empty());
  // Typing into the number field notifies with NotifyTextChanged, and that notice is the last
  // command.
  EXPECT_EQ(commands_.back(), (Command{kNumber, NotifyTextChanged}));
}

TEST_F(DialogTest, NumbersAreReadAsSigned32BitDecimals) {
  struct Case {
    std::u16string_view text;
    std::optional<int32_t> number;
  };
  // Spaces around the digits and a leading sign are accepted; a sign alone, an empty text or
  // trailing letters give no number. 2147483647 and -2147483648 are the int32 ends, so 2147483648
  // fails, as does a twenty-digit value.
  const Case cases[] = {{u"1500", 1500},
                        {u"  42 ", 42},
                        {u"-7", -7},
                        {u"+8", 8},
                        {u"", std::nullopt},
                        {u"-", std::nullopt},
                        {u"12a", std::nullopt},
                        {u"2147483647", 2147483647},
                        {u"2147483648", std::nullopt},
                        {u"-2147483648", INT32_MIN},
                        {u"99999999999999999999", std::nullopt}};
  DialogScript script;
  // The text is set directly in init, so no input or display is needed for parsing.
  script.init = [&](Window d) {
    for (const Case& c : cases) {
      setItemText(d, kEdit, c.text);
      EXPECT_EQ(itemNumber(d, kEdit), c.number) << std::string(c.text.begin(), c.text.end());
    }
  };
  runScriptedDialog(kTemplate, script);
}

TEST_F(DialogTest, KeysMoveTheFocusInTemplateOrderAndActionFlipsACheckBox) {
  DialogScript script = recording();
  std::vector<uint32_t> focus;
  bool checked = false;
  script.shown = [&](Window d) {
    focus.push_back(focusedItem(d));
    // Seven Downs from kList pass the six other focusable controls; the seventh finds no further
    // control, and focus stays on kDefault.
    for (int i = 0; i < 7; ++i) {
      injectKey(DeviceKey::Down);
      pumpMessages();
      focus.push_back(focusedItem(d));
    }
    // Three Ups from kDefault pass kButton and kEdit to reach kCheck, which the action key then
    // flips.
    for (int i = 0; i < 3; ++i) injectKey(DeviceKey::Up);
    injectKey(DeviceKey::Return);
    pumpMessages();
    checked = itemChecked(d, kCheck);
  };
  runScriptedDialog(kTemplate, script);
  // Labels and arrows take no focus; the last control keeps it.
  EXPECT_EQ(focus, (std::vector<uint32_t>{kList, kNumber, kSlider, kCheck, kEdit, kButton, kDefault,
                                          kDefault}));
  EXPECT_TRUE(checked);
  // Flipping the check box must record a single click notice and must not end the dialog.
  EXPECT_EQ(commands_, (std::vector<Command>{{kCheck, NotifyClicked}}));
}

TEST_F(DialogTest, DeactivationInFavourOfTheMainWindowReachesTheProcedure) {
  DialogScript script;
  std::vector<Window> activatedInstead;
  script.onMessage = [&](Window d, uint32_t m, uintptr_t f, intptr_t s) -> intptr_t {
    // A first parameter of 0 marks deactivation; the second then carries the window being
    // activated in its place.
    if (m != MsgActivate || f != 0) return 0;
    activatedInstead.push_back(static_cast<Window>(s));
    // Ending the dialog here gives it result 7 and leaves the main window active.
    return endDialog(d, 7);
  };
  script.shown = [&](Window) {
    bringToFront(main_);  // as another start of the program asks
    pumpMessages();
  };
  EXPECT_EQ(runScriptedDialog(kTemplate, script), 7);
  EXPECT_EQ(activatedInstead, (std::vector<Window>{main_}));
  EXPECT_EQ(activeWindow(), main_);
}

TEST_F(DialogTest, FullScreenDialogScrollsToTheFocusedControl) {
  // Twenty check boxes are taller than the screen.
  std::vector<ControlTemplate> boxes;
  for (uint32_t i = 0; i < 20; ++i)
    boxes.push_back(
        {ControlKind::CheckBox, 100 + i, 7, 7 + 14 * static_cast<int>(i), 140, 10, u"Option"});
  const DialogTemplate tall{901, u"Tall", u"Tahoma", 8, 156, 7 + 14 * 20, boxes};
  // The lowest usable screen row, above the soft-key bar.
  const int bottom = screenSize().height - softKeyBarHeight();
  DialogScript script;
  script.init = [](Window d) { setDialogFullScreen(d); };
  script.shown = [&](Window d) {
    // A full-screen dialog fills the space between the navigation bar and the soft-key bar.
    EXPECT_EQ(windowRect(d), (Rect{0, navigationBarHeight(), screenSize().width, bottom}));
    const Rect first = itemScreenRect(d, 100);
    // Before scrolling, the last box lies below the usable area.
    EXPECT_GT(itemScreenRect(d, 119).bottom, bottom);
    // Focusing the last box must scroll it fully into view and move the first box up.
    setItemFocus(d, 119);
    EXPECT_TRUE(qv::test::saveScreenshot("full_screen_scrolled"));
    EXPECT_LE(itemScreenRect(d, 119).bottom, bottom);
    EXPECT_LT(itemScreenRect(d, 100).top, first.top);
    // Dragging the content down brings the top back.
    injectStylus(StylusPhase::Down, {screenSize().width - 4, bottom - 10});
    injectStylus(StylusPhase::Move, {screenSize().width - 4, navigationBarHeight()});
    injectStylus(StylusPhase::Up, {screenSize().width - 4, navigationBarHeight()});
    pumpMessages();
    // After the drag, the first box must be exactly where it was before any scrolling.
    EXPECT_EQ(itemScreenRect(d, 100), first);
  };
  runScriptedDialog(tall, script);
}

// ---- message boxes ----

TEST_F(DialogTest, YesNoMessageBoxTellsTheTwoApart) {
  // A hidden window answers the box from inside its loop, once it is painted.
  std::function<void(Window box)> answer;
  // The answering window receives MsgUser inside the box's own message loop. It paints the active
  // window, the box, before answering, so screenshots and item rectangles are current.
  ASSERT_TRUE(registerClass({u"WndAnswerClass", [&](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                               if (m == MsgUser) {
                                 updateWindow(activeWindow());
                                 answer(activeWindow());
                               }
                               return defaultProcedure(w, m, f, s);
                             }}));
  // Created hidden, so it never takes activation from the box.
  const Window answering = createWindow(u"WndAnswerClass", u"Answer", 0, false);

  enum class How { TapYes, TapNo, ActionKey, RightThenAction, CloseButton };
  struct Case {
    How how;
    MessageResult result;
  };
  for (const Case& c :
       {Case{How::TapYes, MessageResult::Yes}, Case{How::TapNo, MessageResult::No},
        Case{How::ActionKey, MessageResult::Yes}, Case{How::RightThenAction, MessageResult::No},
        Case{How::CloseButton, MessageResult::No}}) {
    // Set anew for each case; it reads c by reference while the box for that case is open.
    answer = [&](Window box) {
      EXPECT_EQ(caption(box), u"Warning");
      // Yes starts with the focus, so Return alone answers Yes and Right then Return answers No.
      EXPECT_EQ(focusedItem(box), kIdYes);
      if (c.how == How::TapYes) {
        EXPECT_TRUE(qv::test::saveScreenshot("message_box_yes_no"));
      }
      switch (c.how) {
        case How::TapYes:
          tap(centreOf(itemScreenRect(box, kIdYes)));
          break;
        case How::TapNo:
          tap(centreOf(itemScreenRect(box, kIdNo)));
          break;
        case How::ActionKey:
          injectKey(DeviceKey::Return);
          break;
        case How::RightThenAction:
          injectKey(DeviceKey::Right);
          injectKey(DeviceKey::Return);
          break;
        case How::CloseButton:
          tap(navigationCloseButton());
          break;
      }
    };
    // Posted before messageBox is called, so the box's loop delivers it once the box exists.
    postMessage(answering, MsgUser);
    // The close button answers No, not Yes.
    EXPECT_EQ(messageBox(main_, u"Are you sure you want to remove the preset \"Rock\"?", u"Warning",
                         MessageIcon::Question, MessageButtons::YesNo),
              c.result)
        << static_cast<int>(c.how);
    EXPECT_EQ(activeWindow(), main_);
  }
}

TEST_F(DialogTest, OkMessageBoxEndsWithOk) {
  // Same class name as in the Yes/No test, with a procedure that taps OK straight away.
  registerClass({u"WndAnswerClass", [](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                   if (m == MsgUser) {
                     updateWindow(activeWindow());
                     EXPECT_TRUE(qv::test::saveScreenshot("message_box_information"));
                     tap(centreOf(itemScreenRect(activeWindow(), kIdOk)));
                   }
                   return defaultProcedure(w, m, f, s);
                 }});
  postMessage(createWindow(u"WndAnswerClass", u"Answer", 0, false), MsgUser);
  // With no owner window and only an icon given, the box shows the OK button that the answering
  // window taps.
  EXPECT_EQ(messageBox(kNoWindow,
                       u"A message long enough to wrap over several lines of the box, so the "
                       u"box grows to hold it all.",
                       u"Message", MessageIcon::Information),
            MessageResult::Ok);
}

// A window that tells of a failure as it is destroyed with the session (a
// save that failed at exit) must not hold the exit up waiting for an answer
// nobody can give.
TEST_F(DialogTest, AMessageBoxOpenedWhileTheSessionEndsReturnsAtOnce) {
  std::optional<MessageResult> shown;
  // The message box is opened from the window's destroy message, which comes while the session is
  // closing.
  registerClass({u"WndFailingSaveClass", [&shown](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                   if (m == MsgDestroy)
                     shown = messageBox(kNoWindow, u"The file could not be saved.", u"Error",
                                        MessageIcon::Error);
                   return defaultProcedure(w, m, f, s);
                 }});
  ASSERT_NE(createWindow(u"WndFailingSaveClass", u"Equalizer"), kNoWindow);
  const auto started = std::chrono::steady_clock::now();
  ui_.close();
  // Two seconds is the bound for the box returning on its own, with no answer injected.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  // The box was really called during destruction and returned some result.
  EXPECT_TRUE(shown.has_value());
}

// ---- soft-key menus ----

class SoftKeyMenuTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Item 0 is command 1201; item 1 is only a separator, with command 0.
    std::vector<MenuItem> items(2);
    items[0].command = 1201;
    items[0].text = u"Reset equalizer";
    items[1].separator = true;
    ASSERT_TRUE(
        createSoftKeyBar(main_, {{SoftKey{1208, u"Presets", items}, SoftKey{1211, u"OK"}}}));
    menu_ = softKeyMenu(main_, 1208);
    ASSERT_TRUE(menu_.valid());
    ASSERT_TRUE(menu_.append(1209, u"Add as preset"));
    ASSERT_TRUE(menu_.append(1210, u"Remove preset"));
    // The menu then reads 1201, separator, 1209, 1210, separator, 51000.
    ASSERT_TRUE(menu_.appendSeparator());
    ASSERT_TRUE(menu_.append(51000, u"(no presets)"));
    // 51000 is greyed and 1210 is checked, for the drawing and command checks below.
    ASSERT_TRUE(menu_.grey(51000, true));
    ASSERT_TRUE(menu_.check(1210, true));
    pumpMessages();
  }

  // F1 is the left soft key, which opens the Presets menu.
  void openMenu() {
    injectKey(DeviceKey::F1);
    pumpMessages();
    ASSERT_TRUE(softKeyMenuOpen());
  }

  SoftKeyMenu menu_;
};

// Whether some pixel of area is clearly blue (the check mark's colour).
bool hasBlue(const Rect& area) {
  const Surface& s = composedScreen();
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const Colour p = *s.pixel(x, y);
      if (p.b > 120 && p.b > p.r + 60) return true;
    }
  return false;
}

// The darkest pixel of area, as the sum of its channels (text ink).
int darkest(const Rect& area) {
  const Surface& s = composedScreen();
  // Starts at white, 3*255 = 765, so an area with no ink returns 765.
  int least = 3 * 255;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      const Colour p = *s.pixel(x, y);
      least = std::min(least, p.r + p.g + p.b);
    }
  return least;
}

TEST_F(SoftKeyMenuTest, CheckMarkAndGreyStateShowAndAGreyedItemSendsNothing) {
  EXPECT_FALSE(softKeyMenuOpen());
  openMenu();
  // Opening the menu must not send the menu key's own command, 1208.
  EXPECT_TRUE(mainCommands_.empty());  // opening sends no command
  EXPECT_TRUE(qv::test::saveScreenshot("soft_key_menu"));
  const Rect removeRow = *openMenuItemRect(1210), addRow = *openMenuItemRect(1209);
  const Rect greyRow = *openMenuItemRect(51000);
  // The check mark is looked for in the leftmost 22 pixels of a row.
  const auto checkColumn = [](const Rect& row) {
    return Rect{row.left, row.top, row.left + 22, row.bottom};
  };
  EXPECT_TRUE(hasBlue(checkColumn(removeRow)));
  EXPECT_FALSE(hasBlue(checkColumn(addRow)));
  EXPECT_LT(darkest(addRow), 150);   // black ink
  // A sum over 300 means every channel averages above 100, so no pixel is black.
  EXPECT_GT(darkest(greyRow), 300);  // grey ink

  // A tap on the greyed row sends nothing and leaves the menu open.
  tap(centreOf(greyRow));
  EXPECT_TRUE(mainCommands_.empty());
  EXPECT_TRUE(softKeyMenuOpen());

  // A tap on an enabled row sends its command and closes the menu.
  tap(centreOf(removeRow));
  EXPECT_EQ(mainCommands_, (std::vector<uint32_t>{1210}));
  EXPECT_FALSE(softKeyMenuOpen());

  // Unchecked, the mark goes.
  menu_.check(1210, false);
  openMenu();
  EXPECT_FALSE(hasBlue(checkColumn(*openMenuItemRect(1210))));
}

TEST_F(SoftKeyMenuTest, KeysChooseItemsAndItemsComeAndGo) {
  openMenu();
  // Down from nothing: the first item; down again skips the separator.
  for (DeviceKey key : {DeviceKey::Down, DeviceKey::Down, DeviceKey::Return}) injectKey(key);
  pumpMessages();
  EXPECT_EQ(mainCommands_, (std::vector<uint32_t>{1209}));

  // A greyed item chosen by keys sends nothing either.
  openMenu();
  // Up with nothing selected reaches the last item, the greyed 51000, so Return sends nothing and
  // the menu stays open.
  for (DeviceKey key : {DeviceKey::Up, DeviceKey::Return}) injectKey(key);
  pumpMessages();
  EXPECT_TRUE(softKeyMenuOpen());
  EXPECT_EQ(mainCommands_.size(), 1u);
  injectKey(DeviceKey::Left);  // closes
  pumpMessages();
  EXPECT_FALSE(softKeyMenuOpen());

  // The right soft key has no menu and sends its command.
  injectKey(DeviceKey::F2);
  pumpMessages();
  EXPECT_EQ(mainCommands_.back(), 1211u);

  EXPECT_TRUE(menu_.append(50000, u"Rock"));
  EXPECT_TRUE(menu_.remove(51000));
  // A second removal of the same command finds nothing and reports false.
  EXPECT_FALSE(menu_.remove(51000));
  std::vector<uint32_t> commands;
  for (const MenuItem& item : menu_.items()) commands.push_back(item.command);
  // Separators report command 0; 50000 is appended after the removal of 51000.
  EXPECT_EQ(commands, (std::vector<uint32_t>{1201, 0, 1209, 1210, 0, 50000}));
  openMenu();
  tap(centreOf(*openMenuItemRect(50000)));
  EXPECT_EQ(mainCommands_.back(), 50000u);

  // A tap outside closes the menu and reaches nobody.
  openMenu();
  // A point at the right edge just under the navigation bar, away from the open menu's rows.
  tap({screenSize().width - 5, navigationBarHeight() + 5});
  EXPECT_FALSE(softKeyMenuOpen());
  // Still only 1209, 1211 and 50000; the closing tap sent nothing.
  EXPECT_EQ(mainCommands_.size(), 3u);
  EXPECT_FALSE(softKeyMenu(main_, 1211).valid());  // a button without a menu
}

}  // namespace
