// The sleep mode dialog over a stand-in main window: what it shows when it
// opens, what OK, Done and going back to the player leave in the sleep mode
// state, and when it pauses and restarts the minute timer.

#include "dialogs/sleep_mode.h"

#include <functional>
#include <string>
#include <vector>

#include "app/resources.h"
#include "dialog_test_support.h"
#include "platform/graphics/font.h"

using namespace qv;
using dialogs::SleepMode;
using platform::DeviceKey;
using platform::Window;

namespace {

// Records each timer and display call in arrival order, so the tests can check both which calls
// the dialog makes and their order.
class RecordingSleepHost : public dialogs::SleepModeHost {
 public:
  void stopSleepTimer() override { calls.push_back("stop timer"); }
  void startSleepTimer() override { calls.push_back("start timer"); }
  void showSleepMode(bool on) override { calls.push_back(on ? "show on" : "show off"); }
  std::vector<std::string> calls;
};

// What the dialog shows once it is on the screen.
struct Shown {
  // label is the minutes text, slider the slider position, and active whether the Active box is
  // checked.
  std::u16string label;
  int32_t slider = 0;
  bool active = false;
  bool operator==(const Shown&) const = default;
};

Shown shownIn(Window dialog) {
  return {platform::itemText(dialog, dialogs::kSleepMinutesText),
          platform::itemPosition(dialog, dialogs::kSleepSlider),
          platform::itemChecked(dialog, dialogs::kSleepActiveCheck)};
}

class SleepModeDialog : public test::DialogTest {
 protected:
  // Opens the dialog over the owner, records what it shows and runs act in it.
  Shown open(const std::function<void(Window)>& act) {
    Shown shown;
    test::DialogVisit visit([&](Window dialog) {
      shown = shownIn(dialog);
      act(dialog);
    });
    visit.arm();
    dialogs::runSleepModeDialog(*app::dialogTemplate(app::kSleepModeDialogId), owner_, sleep_,
                                host_);
    EXPECT_TRUE(visit.seen());
    return shown;
  }

  // Handed to the dialog by reference and read back afterwards to see what each way of closing
  // left in it.
  SleepMode sleep_;
  RecordingSleepHost host_;
};

// Taps the dialog's own OK button rather than pressing a soft key.
void tapOk(Window dialog) {
  test::tapItem(dialog, dialogs::kSleepOkButton);
}

// Moves the focused slider by steps with the direction keys.
void slide(Window dialog, int steps) {
  platform::setItemFocus(dialog, dialogs::kSleepSlider);
  test::press(steps > 0 ? DeviceKey::Right : DeviceKey::Left, steps > 0 ? steps : -steps);
}

// The label height is the normal height times 1.7 truncated, so a 16-pixel normal font gives 27.
// The label opens at 30 and two steps right give 32. Taps near either end of the slider give 1 and
// 120.
TEST_F(SleepModeDialog, LabelIsBoldAndSevenTenthsTallerAndFollowsTheSlider) {
  int labelHeight = 0, labelWeight = 0, normalHeight = 0;
  std::vector<std::u16string> labels;
  open([&](Window d) {
    const platform::Font label = platform::itemFont(d, dialogs::kSleepMinutesText);
    labelHeight = label.pixelHeight();
    labelWeight = label.weight();
    normalHeight = platform::itemFont(d, dialogs::kSleepActiveCheck).pixelHeight();
    EXPECT_EQ(platform::caption(d), u"Sleep mode");
    EXPECT_EQ(platform::itemText(d, dialogs::kSleepActiveCheck), u"Active");
    EXPECT_EQ(platform::itemText(d, dialogs::kSleepOkButton), u"OK");
    EXPECT_TRUE(test::saveScreenshot("sleep_mode_dialog"));
    slide(d, 2);
    labels.push_back(platform::itemText(d, dialogs::kSleepMinutesText));
    // The far left end of the slider is one minute, the far right 120.
    const platform::Rect slider = platform::itemScreenRect(d, dialogs::kSleepSlider);
    test::tap({slider.left + 1, (slider.top + slider.bottom) / 2});
    labels.push_back(platform::itemText(d, dialogs::kSleepMinutesText));
    test::tap({slider.right - 2, (slider.top + slider.bottom) / 2});
    labels.push_back(platform::itemText(d, dialogs::kSleepMinutesText));
    tapOk(d);
  });
  EXPECT_EQ(labelWeight, platform::kWeightBold);
  EXPECT_EQ(labelHeight, static_cast<int>(normalHeight * 1.7));
  EXPECT_EQ(labels, (std::vector<std::u16string>{u"32 minutes", u"1 minutes", u"120 minutes"}));
}

// Every close begins with stop timer. When the dialog is off it opens at 30 whatever minutes were
// stored. OK and Done apply the Active box. Going back to the player ignores a toggled Active box
// but keeps the moved minutes, and restarts the timer only if it was counting.
TEST_F(SleepModeDialog, OpensFromTheStateAndLeavesItAsEachWayOfClosingSays) {
  const auto back = [this](Window) { platform::bringToFront(owner_); };
  struct Case {
    const char* what;
    SleepMode before;
    Shown shown;
    std::function<void(Window)> act;
    SleepMode after;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"off: 30 whatever was chosen before; OK leaves it off",
       {false, 75},
       {u"30 minutes", 30, false},
       tapOk,
       {false, 30},
       {"stop timer", "show off"}},
      {"off: the slider moves the minutes, OK with Active unchecked stays off",
       {false, 75},
       {u"30 minutes", 30, false},
       [](Window d) {
         // 30 minus four steps gives 26.
         slide(d, -4);
         tapOk(d);
       },
       {false, 26},
       {"stop timer", "show off"}},
      {"off: checking Active starts a count at the slider's minutes",
       {false, 2},
       {u"30 minutes", 30, false},
       [](Window d) {
         slide(d, 3);
         test::tapItem(d, dialogs::kSleepActiveCheck);
         tapOk(d);
       },
       {true, 33},
       {"stop timer", "show on", "start timer"}},
      {"counting: shows what is left; OK keeps counting with a new minute",
       {true, 7},
       {u"7 minutes", 7, true},
       tapOk,
       {true, 7},
       {"stop timer", "show on", "start timer"}},
      {"counting: the Done button is OK",
       {true, 7},
       {u"7 minutes", 7, true},
       [](Window d) {
         slide(d, 1);
         test::press(DeviceKey::Escape);
       },
       {true, 8},
       {"stop timer", "show on", "start timer"}},
      {"counting: unchecking Active switches it off",
       {true, 7},
       {u"7 minutes", 7, true},
       [](Window d) {
         slide(d, 3);
         test::tapItem(d, dialogs::kSleepActiveCheck);
         tapOk(d);
       },
       {false, 10},
       {"stop timer", "show off"}},
      {"counting: back to the player keeps it on with the minutes moved",
       {true, 7},
       {u"7 minutes", 7, true},
       [back](Window d) {
         slide(d, 2);
         test::tapItem(d, dialogs::kSleepActiveCheck);
         back(d);
       },
       {true, 9},
       {"stop timer", "start timer"}},
      {"off: back to the player keeps it off",
       {false, 75},
       {u"30 minutes", 30, false},
       [back](Window d) {
         test::tapItem(d, dialogs::kSleepActiveCheck);
         back(d);
       },
       {false, 30},
       {"stop timer"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case resets the sleep state and the call log so that cases do not depend on one
    // another.
    sleep_ = c.before;
    host_.calls.clear();
    EXPECT_EQ(open(c.act), c.shown);
    EXPECT_EQ(sleep_.sleepActive, c.after.sleepActive);
    EXPECT_EQ(sleep_.minutesLeft, c.after.minutesLeft);
    EXPECT_EQ(host_.calls, c.calls);
    EXPECT_EQ(platform::activeWindow(), owner_);
  }
}

// Counting from 12, the slider moves to 32 before Active is unchecked. The next opening still
// shows 30, so the minutes left from the switched-off count do not carry over.
TEST_F(SleepModeDialog, SwitchedOffItOpensAtThirtyAgain) {
  sleep_ = {true, 12};
  open([](Window d) {
    slide(d, 20);
    test::tapItem(d, dialogs::kSleepActiveCheck);
    tapOk(d);
  });
  ASSERT_FALSE(sleep_.sleepActive);
  EXPECT_EQ(open(tapOk), (Shown{u"30 minutes", 30, false}));
}

}  // namespace
