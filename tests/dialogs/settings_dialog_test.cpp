// The settings dialog over a stand-in main window and a Player on the
// offline device: what it shows from the stored values, what applying,
// cancelling and going back to the player store.

#include "dialogs/settings_dialog.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/resources.h"
#include "dialog_test_support.h"
#include "platform/audio/audio_device.h"
#include "platform/screen/soft_key_bar.h"

using namespace qv;
using dialogs::SettingsChoices;
using engine::OutputSettings;
using engine::PlayerState;
using platform::DeviceKey;
using platform::Window;

namespace {

class RecordingSettingsHost : public dialogs::SettingsHost {
 public:
  // The dialog reads this state when it is applied; the tests set it to choose which of
  // disarmAdvance and forgetPlayingEntry get called.
  PlayerState playerState() const override { return state; }
  SettingsChoices settingsChoices() const override { return choices; }
  // Keeps what the dialog chose so a test can compare host_.choices with the expected
  // SettingsChoices, and records the call in order with the others.
  void storeSettingsChoices(const SettingsChoices& chosen) override {
    calls.push_back("store");
    choices = chosen;
  }
  void disarmAdvance() override { calls.push_back("disarm"); }
  // Always an empty path, so the dialog never has an entry to open again.
  std::u16string playingEntryPath() const override { return {}; }
  void forgetPlayingEntry() override { calls.push_back("forget"); }

  PlayerState state = PlayerState::Stopped;
  SettingsChoices choices;
  // Calls in the order they arrived; tests compare the whole sequence, so both the order and the
  // count matter.
  std::vector<std::string> calls;
};

// What the dialog shows.
struct Shown {
  // The three list fields hold the text of the selected item. queueLength and prebuffer hold the
  // raw text of the two number fields, so an emptied field shows as an empty string.
  std::u16string priority, sleepAction, leftSoftKey, queueLength, prebuffer;
  bool clearType = false, lockKeys = false, prevNext = false;
  bool operator==(const Shown&) const = default;
};

// Checks that the list has exactly N items, then turns the selected index into its item text. For
// example, selection 1 in the priority list gives items[1]. A selection of -1 or one past the
// table gives "(none)", so a wrong index shows up as a text mismatch instead of reading outside
// the array.
template <size_t N>
std::u16string listShows(Window d, uint32_t id, const std::array<std::u16string_view, N>& items) {
  EXPECT_EQ(platform::listItemCount(d, id), static_cast<int>(N)) << id;
  const int selected = platform::listSelection(d, id);
  return selected >= 0 && selected < static_cast<int>(N) ? std::u16string(items[selected])
                                                         : u"(none)";
}

// The order here must follow the field order of Shown. The prebuffer-length field fills
// queueLength, and the output-prebuffer field fills prebuffer.
Shown shownIn(Window d) {
  return {listShows(d, dialogs::kThreadPriorityList, dialogs::kThreadPriorityItems),
          listShows(d, dialogs::kSleepActionList, dialogs::kSleepActionItems),
          listShows(d, dialogs::kLeftSoftKeyList, dialogs::kLeftSoftKeyItems),
          platform::itemText(d, dialogs::kPrebufferLengthField),
          platform::itemText(d, dialogs::kOutputPrebufferField),
          platform::itemChecked(d, dialogs::kClearTypeCheck),
          platform::itemChecked(d, dialogs::kLockKeysCheck),
          platform::itemChecked(d, dialogs::kPrevNextChangesSongCheck)};
}

// In the order the tests use: priority 3, queue length 1500, prebuffer 50, then a four-value
// group. The dialog never changes that group; every case expects it back as it was stored.
constexpr OutputSettings kStoredOutput{3, 1500, 50, {1, 2, 3, 4}};

class SettingsDialog : public test::DialogTest {
 protected:
  void SetUp() override {
    test::DialogTest::SetUp();
    // SetUp fails the test at once if the Player cannot be built or will not take kStoredOutput.
    // Every test therefore starts from these stored values.
    player_ = engine::Player::create({platform::makeOfflineAudioBackend({}), {}});
    ASSERT_TRUE(player_);
    ASSERT_TRUE(player_->setOutputSettings(kStoredOutput));
  }

  // Opens the dialog over the owner and runs act in it; returns what it showed.
  Shown open(const std::function<void(Window)>& act) {
    Shown shown;
    // The snapshot is taken before act runs, so Shown holds what the dialog showed on opening and
    // not what act changed.
    test::DialogVisit visit([&](Window dialog) {
      shown = shownIn(dialog);
      act(dialog);
    });
    // The visit is armed before the dialog runs so its callback can act inside the dialog. After
    // runSettingsDialog returns, the test checks that the callback ran and that the owner is the
    // active window again.
    visit.arm();
    dialogs::runSettingsDialog(*app::dialogTemplate(app::kSettingsDialogId),
                               *app::softKeyBar(app::kSettingsBarId), owner_, *player_, host_);
    EXPECT_TRUE(visit.seen());
    EXPECT_EQ(platform::activeWindow(), owner_);
    return shown;
  }

  std::unique_ptr<engine::Player> player_;
  RecordingSettingsHost host_;
};

// Takes a Window only to fit the act signature. F2 is the right soft key, which the dialog labels
// OK.
void pressOk(Window) {
  test::press(DeviceKey::F2);
}

// Moves a drop-down list's choice with the direction keys.
void choose(Window d, uint32_t list, int steps) {
  platform::setItemFocus(d, list);
  test::press(steps > 0 ? DeviceKey::Right : DeviceKey::Left, steps > 0 ? steps : -steps);
}

// Only 4 shows as "Low". The sleep action and left soft key are indexes into their item tables,
// and the three flags map straight to the check boxes. Each case leaves with Cancel, so nothing
// may be stored.
TEST_F(SettingsDialog, ShowsTheStoredValuesFullScreenWithCancelAndOk) {
  struct Case {
    int32_t priority;
    SettingsChoices choices;
    int32_t queueLength, prebuffer;
    Shown shown;
  };
  const Case cases[] = {
      {4,
       {0, 3, true, false, true},
       2500,
       0,
       {u"Low", u"Stop music", u"Media browser", u"2500", u"0", true, false, true}},
      {3,
       {1, 0, false, true, false},
       1000,
       100,
       {u"Normal", u"Close application", u"Close application", u"1000", u"100", false, true,
        false}},
      // Only 4 is low; any other sleep action than 0 closes the program.
      {2,
       {5, 1, false, false, false},
       5000,
       50,
       {u"Normal", u"Close application", u"Minimize player", u"5000", u"50", false, false, false}},
      {0,
       {0, 2, true, true, true},
       1500,
       5,
       {u"Normal", u"Stop music", u"Blank screen", u"1500", u"5", true, true, true}},
  };
  // Only the first case saves a screenshot; later cases would overwrite it with the same layout.
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    const OutputSettings output{c.priority, c.queueLength, c.prebuffer, {0, 0, 0, 0}};
    ASSERT_TRUE(player_->setOutputSettings(output));
    host_.choices = c.choices;
    host_.calls.clear();
    const Shown shown = open([&](Window d) {
      EXPECT_EQ(platform::caption(d), u"Settings");
      EXPECT_EQ(platform::softKeyText(d, 0), u"Cancel");
      EXPECT_EQ(platform::softKeyText(d, 1), u"OK");
      // Full screen: the two-line check box ends above the soft-key bar.
      const platform::Rect last = platform::itemScreenRect(d, dialogs::kPrevNextChangesSongCheck);
      // The last check box must end below y 200 and no lower than 320 minus the soft-key bar
      // height.
      EXPECT_GT(last.bottom, 200);
      EXPECT_LE(last.bottom, 320 - platform::softKeyBarHeight());
      if (first) {
        EXPECT_TRUE(test::saveScreenshot("settings_dialog"));
      }
      first = false;
      test::press(DeviceKey::F1);  // Cancel
    });
    EXPECT_EQ(shown, c.shown);
    // Cancel must call no host method at all, not even store, and must leave the Player's output
    // settings as they were set for the case.
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_EQ(player_->getOutputSettings(), output);
  }
}

TEST_F(SettingsDialog, ApplyingStoresTheOutputSettingsAndTheChoices) {
  struct Case {
    const char* what;
    std::function<void(Window)> act;
    OutputSettings output;
    SettingsChoices choices;
  };
  // Matches what the dialog stores when no list or check box is touched, so most cases expect it
  // back unchanged.
  const SettingsChoices unchanged{1, 0, false, false, false};
  const Case cases[] = {
      {"OK without changes: the priority is stored as normal", pressOk, kStoredOutput, unchanged},
      {"numbers out of range are clamped; Done applies",
       [](Window d) {
         test::retype(d, dialogs::kPrebufferLengthField, "200");
         test::retype(d, dialogs::kOutputPrebufferField, "150");
         test::press(DeviceKey::Escape);
       },
       {3, 1000, 100, {1, 2, 3, 4}},
       unchanged},
      {"numbers in range are kept",
       [](Window d) {
         test::retype(d, dialogs::kPrebufferLengthField, "6000");
         test::retype(d, dialogs::kOutputPrebufferField, "0");
         pressOk(d);
       },
       {3, 5000, 0, {1, 2, 3, 4}},
       unchanged},
      {"emptied fields keep their values",
       [](Window d) {
         test::retype(d, dialogs::kPrebufferLengthField, "");
         test::retype(d, dialogs::kOutputPrebufferField, "");
         EXPECT_EQ(platform::itemText(d, dialogs::kOutputPrebufferField), u"");
         pressOk(d);
       },
       kStoredOutput, unchanged},
      {"a typed number is where the next arrow step starts",
       [](Window d) {
         test::retype(d, dialogs::kPrebufferLengthField, "2000");
         test::press(DeviceKey::Right);
         EXPECT_EQ(platform::itemText(d, dialogs::kPrebufferLengthField), u"2100");
         test::retype(d, dialogs::kOutputPrebufferField, "37");
         const platform::Rect arrows = platform::itemScreenRect(d, dialogs::kOutputPrebufferArrows);
         test::tap({(arrows.left + arrows.right) / 2, arrows.bottom - 3});  // the down arrow
         EXPECT_EQ(platform::itemText(d, dialogs::kOutputPrebufferField), u"32");
         pressOk(d);
       },
       {3, 2100, 32, {1, 2, 3, 4}},
       unchanged},
      {"the arrows step by 100 ms and 5 % and stop at the ends",
       [](Window d) {
         platform::setItemFocus(d, dialogs::kPrebufferLengthField);
         test::press(DeviceKey::Left, 7);
         EXPECT_EQ(platform::itemText(d, dialogs::kPrebufferLengthField), u"1000");
         test::tapItem(d, dialogs::kOutputPrebufferField);
         test::press(DeviceKey::Right, 3);
         pressOk(d);
       },
       {3, 1000, 65, {1, 2, 3, 4}},
       unchanged},
      {"lists and check boxes",
       [](Window d) {
         choose(d, dialogs::kThreadPriorityList, -1);
         choose(d, dialogs::kSleepActionList, -1);
         choose(d, dialogs::kLeftSoftKeyList, 3);
         for (uint32_t id : {dialogs::kClearTypeCheck, dialogs::kLockKeysCheck,
                             dialogs::kPrevNextChangesSongCheck})
           test::tapItem(d, id);
         pressOk(d);
       },
       {4, 1500, 50, {1, 2, 3, 4}},
       {0, 3, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts from priority 2, which shows as Normal and is stored back as 3. This is
    // why kStoredOutput is the expected result when nothing changes.
    ASSERT_TRUE(player_->setOutputSettings({2, 1500, 50, {1, 2, 3, 4}}));
    host_.choices = unchanged;
    host_.calls.clear();
    open(c.act);
    EXPECT_EQ(player_->getOutputSettings(), c.output);
    EXPECT_EQ(host_.choices, c.choices);
    // Stopped: no song to start again, and none playing any more.
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"forget", "store"}));
  }
}

// Two ways of leaving are tried: the Cancel soft key, and bringing the owner window to the front.
// Neither may store the edits made before leaving.
TEST_F(SettingsDialog, CancelAndGoingBackToThePlayerStoreNothing) {
  const std::function<void(Window)> ways[] = {
      [](Window) { test::press(DeviceKey::F1); },
      [this](Window) { platform::bringToFront(owner_); },
  };
  for (const auto& leave : ways) {
    host_.choices = {1, 0, false, false, false};
    host_.calls.clear();
    open([&](Window d) {
      test::retype(d, dialogs::kPrebufferLengthField, "3000");
      choose(d, dialogs::kThreadPriorityList, -1);
      choose(d, dialogs::kLeftSoftKeyList, 2);
      test::tapItem(d, dialogs::kClearTypeCheck);
      leave(d);
    });
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_EQ(host_.choices, (SettingsChoices{1, 0, false, false, false}));
    EXPECT_EQ(player_->getOutputSettings(), kStoredOutput);
  }
}

// In every state applying ends with store. disarm comes first for Starting, Playing and Paused,
// and forget only for Stopped and Starting.
TEST_F(SettingsDialog, TheReportedStateDecidesWhetherTheSongIsStoppedAndForgotten) {
  struct Case {
    PlayerState state;
    std::vector<std::string> calls;
  };
  // With nothing to open again, a playing or paused song stays unloaded.
  const Case cases[] = {{PlayerState::Stopped, {"forget", "store"}},
                        {PlayerState::Starting, {"disarm", "forget", "store"}},
                        {PlayerState::Playing, {"disarm", "store"}},
                        {PlayerState::Paused, {"disarm", "store"}}};
  for (const Case& c : cases) {
    host_.state = c.state;
    host_.calls.clear();
    open(pressOk);
    EXPECT_EQ(host_.calls, c.calls) << static_cast<int>(c.state);
  }
}

}  // namespace
