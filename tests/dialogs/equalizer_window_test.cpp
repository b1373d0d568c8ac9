/*
 * Drives the equalizer window through the headless UI as a user would, with stylus taps and drags
 * on sliders and the check box, and soft-key menu choices. It checks the window's EqualizerView,
 * the Player's settings and the preset file's bytes. The fixture creates a plain main window and a
 * hidden answering window. choose and whenModal store an action in answer_ and post
 * kAnswerMessage. The answering window's procedure reposts until a dialog is active, then runs the
 * action on it, so modal boxes get answered. Each test calls open(), which runs openEqualizer with
 * setup_.
 */
#include "dialogs/equalizer_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/resources.h"
#include "platform/graphics/colour.h"
#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_menu.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/message_box.h"
#include "support/dialog_script.h"
#include "support/headless_ui.h"
#include "support/le_bytes.h"
#include "support/player_harness.h"
#include "support/temp_folder.h"
#include "util/text.h"

using namespace qv;
using namespace qv::platform;
using dialogs::EqualizerView;
using engine::EqualizerSettings;
using test::tap;

namespace {

// Posted to answering_ to run answer_ on the modal box once it shows.
constexpr uint32_t kAnswerMessage = MsgUser + 7;

// What the main window would hand over: the real resources, the screen as
// the skin's size, and a Player over the test device.
class EqualizerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    ASSERT_TRUE(folder_.created());
    ASSERT_TRUE(harness_.player);
    ASSERT_TRUE(registerClass({u"WndPlainClass", defaultProcedure}));
    ASSERT_TRUE(registerClass(
        {u"WndAnswerClass", [this](Window w, uint32_t m, uintptr_t f, intptr_t s) -> intptr_t {
           if (m != kAnswerMessage) return defaultProcedure(w, m, f, s);
           // Posted before the tap that brings the box: waits for it.
           if (!isDialog(activeWindow())) {
             postMessage(w, kAnswerMessage);
             return 0;
           }
           updateWindow(activeWindow());
           // Taken out and cleared before running, so an action that calls whenModal (as the
           // empty-name test does) sets the next answer and does not lose it.
           const auto act = std::move(answer_);
           answer_ = {};
           if (act) act(activeWindow());
           return 0;
         }}));
    main_ = createWindow(u"WndPlainClass", u"Main");
    answering_ = createWindow(u"WndAnswerClass", u"Answer", 0, false);
    ASSERT_TRUE(dialogs::registerEqualizerClass(app::kProgramIconId));
    setup_.player = harness_.player.get();
    setup_.presetPath = folder_.path16() + u"preset.eql";
    setup_.screen = screenSize();
    setup_.bar = *app::softKeyBar(app::kEqualizerBarId);
    setup_.addPreset = *app::dialogTemplate(app::kAddPresetDialogId);
    pumpMessages();
  }

  const EqualizerView& open() {
    EXPECT_TRUE(dialogs::openEqualizer(setup_));
    pumpMessages();
    const EqualizerView* view = dialogs::equalizerView();
    EXPECT_NE(view, nullptr);
    // Lets a failed open report through EXPECT_NE without dereferencing null.
    static const EqualizerView none;
    return view ? *view : none;
  }
  const EqualizerView& view() const { return *dialogs::equalizerView(); }

  // A client pixel of the equalizer window on the screen.
  Point onScreen(int x, int y) const {
    const Rect r = windowRect(view().window);
    return {r.left + x, r.top + y};
  }
  void stylus(StylusPhase phase, int x, int y) {
    injectStylus(phase, onScreen(x, y));
    pumpMessages();
  }

  // Chooses an item of the "Presets" menu as the user does: left soft key,
  // then a tap; modal acts on the box or dialog the item brings.
  void choose(uint32_t command, std::function<void(Window)> modal = {}) {
    injectKey(DeviceKey::F1);
    pumpMessages();
    const auto item = openMenuItemRect(command);
    ASSERT_TRUE(item) << command;
    // Set before the tap, because the item's box or dialog shows while the tap is being handled.
    if (modal) whenModal(std::move(modal));
    tap(test::centreOf(*item));
  }
  // What the next modal box or dialog does once it shows; posted only when
  // nothing else will pump before it shows.
  void whenModal(std::function<void(Window)> act) {
    answer_ = std::move(act);
    postMessage(answering_, kAnswerMessage);
  }
  std::vector<MenuItem> menuItems() const {
    return softKeyMenu(view().window, app::kPresetsCommand).items();
  }
  void addPreset(const std::string& name) {
    // Checks the dialog's caption and that the name field has focus, types the name and taps OK.
    choose(app::kAddPresetCommand, [name](Window dialog) {
      EXPECT_EQ(caption(dialog), u"Add preset");
      EXPECT_EQ(focusedItem(dialog), app::kPresetNameField);
      injectText(name);
      pumpMessages();
      tap(test::centreOf(itemScreenRect(dialog, app::kAddPresetOkButton)));
    });
  }
  std::vector<uint8_t> fileBytes() const {
    std::ifstream in(folder_.path() + "preset.eql", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void writeFile(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(folder_.path() + "preset.eql", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }

  test::TempFolder folder_;
  test::PlayerHarness harness_;
  test::HeadlessUi ui_;
  Window main_ = kNoWindow;
  Window answering_ = kNoWindow;
  std::function<void(Window)> answer_;
  dialogs::EqualizerSetup setup_;
};

TEST_F(EqualizerWindowTest, OpensWithThePlayersSettingsAndTheMenu) {
  EqualizerSettings playing;
  playing.enabled = 1;
  playing.band[2] = 5;
  harness_.player->setEqualizer(playing);
  const EqualizerView& v = open();
  // The window opens with a copy of the player's current settings.
  EXPECT_EQ(v.settings, playing);
  EXPECT_EQ(caption(v.window), u"Equalizer");
  EXPECT_EQ(activeWindow(), v.window);
  // The window ends where the soft-key bar begins.
  EXPECT_EQ(windowRect(v.window).bottom, screenSize().height - softKeyBarHeight());
  EXPECT_EQ(softKeyText(v.window, 0), u"Presets");
  EXPECT_EQ(softKeyText(v.window, 1), u"OK");
  const auto items = menuItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].text, u"Reset equalizer");
  EXPECT_TRUE(items[1].separator);
  EXPECT_EQ(items[3].text, u"Remove preset");
  EXPECT_FALSE(items[3].checked);
  EXPECT_FALSE(v.removeMode);
  EXPECT_EQ(items[5].command, dialogs::kNoPresetsCommand);
  EXPECT_EQ(items[5].text, u"(no presets)");
  EXPECT_TRUE(items[5].greyed);
}

// The 240 x 320 screen with its 13-pixel system text: panel (2, 23)-(238, 194),
// slider travel 132, columns at x = 21, 41, ..., 218 (spacing 236 / 12).
TEST_F(EqualizerWindowTest, TapPicksTheNearestColumnAndTheValueOfItsHeight) {
  open();
  ASSERT_EQ(view().layout.textHeight, 13);
  ASSERT_EQ(view().layout.panel, (Rect{2, 23, 238, 194}));
  struct Case {
    const char* what;
    int x, y;
    int column;  // -1: no slider moves
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"just above the track top", 41, 35, 1, 0},
      {"top of the panel", 41, 24, 1, 0},
      {"track top", 41, 36, 1, 0},
      {"middle of the travel", 41, 36 + 66, 1, 31},
      {"end of the travel", 41, 36 + 132, 1, 63},
      {"below the track bottom", 218, 190, 10, 63},
      {"preamp column", 21, 36 + 33, 0, 15},
      {"left of the middle between 1 and 2", 50, 36, 1, 0},
      {"right of the middle between 1 and 2", 52, 36, 2, 0},
      {"half a spacing right of the left edge", 12, 36, 0, 0},
      {"nearer the left edge", 11, 36, -1, 0},
      {"half a spacing right of the last column", 228, 36, 10, 0},
      {"beyond that", 229, 36, -1, 0},
      {"on the panel's top line", 41, 23, -1, 0},
      {"on the panel's bottom line", 41, 194, -1, 0},
  };
  for (const Case& c : cases) {
    EqualizerSettings middle;
    // Defaults go to the player, then Reset, so the view and the player start each case equal.
    harness_.player->setEqualizer(middle);
    sendMessage(view().window, MsgCommand, packCommand(app::kResetEqualizerCommand));
    stylus(StylusPhase::Down, c.x, c.y);
    EXPECT_EQ(view().activeSlider, c.column) << c.what;
    EqualizerSettings expected;
    if (c.column == 0) expected.preamp = c.value;
    if (c.column > 0) expected.band[c.column - 1] = c.value;
    EXPECT_EQ(view().settings, expected) << c.what;
    stylus(StylusPhase::Up, c.x, c.y);
    // Release ends the drag, and only then does the player get the settings.
    EXPECT_EQ(view().activeSlider, -1);
    EXPECT_EQ(harness_.player->getEqualizer(), expected) << c.what;
  }
}

TEST_F(EqualizerWindowTest, DragFollowsOutsideThePanelClampedAndReachesThePlayerOnRelease) {
  open();
  const EqualizerSettings before = harness_.player->getEqualizer();
  stylus(StylusPhase::Down, 81, 36 + 66);  // band 3 (310 Hz)
  EXPECT_EQ(view().settings.band[2], 31);
  // x = 150 lies over another column, but the drag stays on band 2. y = 58 gives 22 × 63 / 132 =
  // 10.5, so 10; band 6 keeps its default 31.
  stylus(StylusPhase::Move, 150, 36 + 22);  // sideways does not change the slider
  EXPECT_EQ(view().settings.band[2], 10);
  EXPECT_EQ(view().settings.band[6], 31);
  EXPECT_EQ(harness_.player->getEqualizer(), before) << "told before the release";
  // Above the window the value clamps to 0, and far below it to 63.
  stylus(StylusPhase::Move, 81, -30);  // over the navigation bar
  EXPECT_EQ(view().settings.band[2], 0);
  stylus(StylusPhase::Move, 81, 280);  // over the soft-key bar
  EXPECT_EQ(view().settings.band[2], 63);
  EXPECT_EQ(harness_.player->getEqualizer(), before) << "told before the release";
  stylus(StylusPhase::Up, 81, 280);
  EXPECT_EQ(harness_.player->getEqualizer().band[2], 63);
  EXPECT_EQ(harness_.player->getEqualizer(), view().settings);
}

TEST_F(EqualizerWindowTest, CheckBoxSwitchesTheEqualizerAndResetSwitchesItOff) {
  open();
  // The box: (2, 197) with side 19.
  stylus(StylusPhase::Down, 2, 197);
  // The view switches on stylus down; the player only on release.
  EXPECT_EQ(view().settings.enabled, 1);
  EXPECT_EQ(harness_.player->getEqualizer().enabled, 0) << "told before the release";
  stylus(StylusPhase::Up, 2, 197);
  EXPECT_EQ(harness_.player->getEqualizer().enabled, 1);
  tap(onScreen(20, 215));
  EXPECT_EQ(view().settings.enabled, 0);
  tap(onScreen(20, 215));
  tap(onScreen(21, 197));  // right of the box
  tap(onScreen(2, 216));   // below it
  // Two taps inside toggled it off then on; the taps outside changed nothing.
  EXPECT_EQ(view().settings.enabled, 1);

  // Column 2 at the track top: band[1] becomes 0.
  tap(onScreen(61, 36));
  ASSERT_EQ(view().settings.band[1], 0);
  // Reset returns every value to its default, enabled included.
  choose(app::kResetEqualizerCommand);
  EXPECT_EQ(view().settings, EqualizerSettings{});
  EXPECT_EQ(harness_.player->getEqualizer(), EqualizerSettings{});
}

TEST_F(EqualizerWindowTest, PresetSavedWhileOffReadsBackWithItsPositionsAndAppliesOn) {
  open();
  tap(onScreen(21, 36 + 132));  // preamp 63
  tap(onScreen(41, 36));        // 60 Hz 0
  ASSERT_EQ(view().settings.enabled, 0);
  addPreset("Bass");
  ASSERT_EQ(view().presets.size(), 1u);
  EXPECT_EQ(view().presets[0].name, u"Bass");
  // The first preset's command id is 50000.
  EXPECT_EQ(view().presets[0].commandId, 50000u);
  auto items = menuItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[5].command, 50000u);
  EXPECT_EQ(items[5].text, u"Bass");
  EXPECT_FALSE(items[5].greyed);

  sendMessage(view().window, MsgCommand, packCommand(app::kOkCommand));
  EXPECT_EQ(dialogs::equalizerView(), nullptr);
  // Count 1, length 4, "Bass" as UTF-16LE, preamp 63, band 0 at 0, then the nine default 31s.
  std::vector<uint8_t> expected = {1, 0, 4, 0, 'B', 0, 'a', 0, 's', 0, 's', 0, 63, 0};
  expected.insert(expected.end(), 9, 31);
  EXPECT_EQ(fileBytes(), expected);

  open();
  choose(app::kResetEqualizerCommand);
  // The preset was saved while off, yet choosing it switches the equalizer on with its positions.
  choose(50000);
  EqualizerSettings applied;
  applied.enabled = 1;
  applied.preamp = 63;
  applied.band[0] = 0;
  EXPECT_EQ(view().settings, applied);
  EXPECT_EQ(harness_.player->getEqualizer(), applied);
}

TEST_F(EqualizerWindowTest, AddingAPresetReplacesTheGreyedItemAndAnEmptyNameIsRefused) {
  open();
  std::u16string errorCaption;
  // OK with an empty name brings an "Error" box. The inner whenModal answers it.
  choose(app::kAddPresetCommand, [&](Window dialog) {
    // No name typed: OK brings the error box, which the next answer closes.
    tap(test::centreOf(itemScreenRect(dialog, app::kAddPresetOkButton)));
    whenModal([&](Window box) {
      errorCaption = caption(box);
      tap(test::centreOf(itemScreenRect(box, kIdOk)));
    });
  });
  EXPECT_EQ(errorCaption, u"Error");
  EXPECT_TRUE(view().presets.empty());
  EXPECT_EQ(menuItems().back().command, dialogs::kNoPresetsCommand);

  addPreset("A name longer than nineteen units");
  ASSERT_EQ(view().presets.size(), 1u);
  // The name is cut to its first 19 units.
  EXPECT_EQ(view().presets[0].name, u"A name longer than ");
  addPreset("A name longer than nineteen units");  // names need not be unique
  const auto items = menuItems();
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(items[5].command, 50000u);
  // Ids follow the order of adding.
  EXPECT_EQ(items[6].command, 50001u);
}

TEST_F(EqualizerWindowTest, RemovingAsksAndNoKeepsRemoveMode) {
  std::vector<uint8_t> file;
  test::put16(file, 2);
  for (std::u16string_view name : {u"One", u"Two"}) {
    test::put16(file, static_cast<uint16_t>(name.size()));
    for (char16_t unit : name) test::put16(file, unit);
    // Preamp and all ten bands are 20.
    file.insert(file.end(), 11, 20);
  }
  writeFile(file);
  open();
  ASSERT_EQ(view().presets.size(), 2u);
  choose(app::kRemovePresetCommand);
  EXPECT_TRUE(view().removeMode);
  EXPECT_TRUE(menuItems()[3].checked);

  int asked = 0;
  // Each answer counts itself, checks the "Warning" caption and taps the given button.
  auto answerWith = [&](uint32_t button) {
    return [&, button](Window box) {
      ++asked;
      EXPECT_EQ(caption(box), u"Warning");
      tap(test::centreOf(itemScreenRect(box, button)));
    };
  };
  // In remove mode, choosing a preset asks for confirmation.
  choose(50000, answerWith(kIdNo));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(view().presets.size(), 2u);
  EXPECT_TRUE(view().removeMode);
  EXPECT_TRUE(menuItems()[3].checked);
  EXPECT_EQ(view().settings.enabled, 0) << "a preset to remove is not applied";

  // After a removal, remove mode ends; the remaining preset keeps id 50001.
  choose(50000, answerWith(kIdYes));
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(view().presets.size(), 1u);
  EXPECT_EQ(view().presets[0].commandId, 50001u);
  EXPECT_FALSE(view().removeMode);
  EXPECT_FALSE(menuItems()[3].checked);

  // Remove mode off again: the last preset applies.
  choose(50001);
  EXPECT_EQ(view().settings.enabled, 1);
  EXPECT_EQ(view().settings.band[9], 20);

  choose(app::kRemovePresetCommand);
  choose(50001, answerWith(kIdYes));
  EXPECT_TRUE(view().presets.empty());
  const auto items = menuItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[5].text, u"(no presets)");
  EXPECT_TRUE(items[5].greyed);

  // New presets get new ids.
  addPreset("Three");
  ASSERT_EQ(view().presets.size(), 1u);
  // Ids are not reused: 50000 and 50001 are gone, yet the new preset gets 50002.
  EXPECT_EQ(view().presets[0].commandId, 50002u);
}

TEST_F(EqualizerWindowTest, RemoveModeStartsOffWhateverTheLastWindowLeft) {
  open();
  choose(app::kRemovePresetCommand);
  ASSERT_TRUE(view().removeMode);
  // OK closes this window; the next open must start with remove mode off.
  sendMessage(view().window, MsgCommand, packCommand(app::kOkCommand));
  open();
  EXPECT_FALSE(view().removeMode);
  EXPECT_FALSE(menuItems()[3].checked);
}

TEST_F(EqualizerWindowTest, FileWithCountZeroBehavesAsMissing) {
  // A preset follows the zero count and must be ignored.
  std::vector<uint8_t> file = {0, 0, 3, 0, 'A', 0, 'B', 0, 'C', 0};
  file.insert(file.end(), 11, 1);
  writeFile(file);
  open();
  EXPECT_TRUE(view().presets.empty());
  const auto items = menuItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[5].command, dialogs::kNoPresetsCommand);
  EXPECT_TRUE(items[5].greyed);
}

TEST_F(EqualizerWindowTest, ReturningToTheMainWindowClosesItAndWritesTheFile) {
  open();
  addPreset("Kept");
  bringToFront(main_);
  pumpMessages();
  EXPECT_EQ(dialogs::equalizerView(), nullptr);
  // The file for one preset with a four-unit name: 2 + 2 + 8 + 11 bytes.
  EXPECT_EQ(fileBytes().size(), 2u + 2 + 8 + 11);
}

// One equalizer: opening it again, from under another window, brings the
// open one back as it was instead of making a second.
TEST_F(EqualizerWindowTest, OpeningItAgainBringsTheOpenOneToTheFront) {
  const Window first = open().window;
  addPreset("Kept");
  const Window over = createWindow(u"WndPlainClass", u"Over");
  pumpMessages();
  ASSERT_EQ(activeWindow(), over);
  // Brings back the window already open, with its preset, and makes no second one.
  EXPECT_TRUE(dialogs::openEqualizer(setup_));
  pumpMessages();
  EXPECT_EQ(activeWindow(), first);
  ASSERT_NE(dialogs::equalizerView(), nullptr);
  EXPECT_EQ(view().window, first);
  EXPECT_EQ(view().presets.size(), 1u);
  EXPECT_EQ(findWindow(dialogs::kEqualizerClass, dialogs::kEqualizerCaption), first);
  destroyWindow(over);
}

// A preset file may hold names of any length: the menu shows a 16 000-unit
// one shortened, painted at once, and the file gets it back whole.
TEST_F(EqualizerWindowTest, AVeryLongNameFromTheFileShowsShortenedAndIsKeptWhole) {
  // At least 16000 units; serialized with command id 0.
  std::u16string name;
  while (name.size() < 16000) name += u"word ";
  const dialogs::EqualizerPreset preset{name, {}, 0};
  const std::vector<uint8_t> bytes = dialogs::serializePresets(std::span(&preset, 1));
  writeFile(bytes);
  open();
  const auto start = std::chrono::steady_clock::now();
  injectKey(DeviceKey::F1);  // the menu drops down with the name in it
  pumpMessages();
  updateWindow(activeWindow());
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Opening and painting the menu must stay under 300 ms even with this name.
  EXPECT_LT(ms, 300.0);
  const auto items = menuItems();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[5].text.size(), util::kShownNameUnits);
  EXPECT_TRUE(items[5].text.starts_with(u"word word "));
  EXPECT_TRUE(items[5].text.ends_with(u"..."));
  bringToFront(main_);
  pumpMessages();
  ASSERT_EQ(dialogs::equalizerView(), nullptr);
  // The file is rewritten byte for byte, with the full name.
  EXPECT_EQ(fileBytes(), bytes);
}

TEST(EqualizerConfirmation, LongNamesAreShortenedToFit) {
  EXPECT_EQ(dialogs::removeConfirmation(u"Rock"),
            u"Are you sure you want to remove the preset \"Rock\"?");
  const std::u16string fits(53, u'x');
  // The fixed text is 46 units, so a 53-unit name gives exactly 99 units.
  EXPECT_EQ(dialogs::removeConfirmation(fits).size(), 99u);
  EXPECT_NE(dialogs::removeConfirmation(fits).find(fits), std::u16string::npos);
  for (size_t length : {54u, 200u, 65535u}) {
    const std::u16string text = dialogs::removeConfirmation(std::u16string(length, u'y'));
    EXPECT_EQ(text.size(), 99u) << length;
    // Longer names keep 50 units, then "..." and the closing quote and question mark, for 99 units
    // in all.
    EXPECT_EQ(text.substr(text.size() - 5), u"...\"?") << length;
  }
  // A pair of surrogates at the cut stays whole or goes whole.
  std::u16string pairs;
  while (pairs.size() < 60) pairs += u"\U0001F3B5";
  const std::u16string text = dialogs::removeConfirmation(pairs);
  // Start of the closing "...\"?". The unit before it must not be a high surrogate left without
  // its pair.
  const size_t cut = text.size() - 5;
  EXPECT_FALSE(text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF);
  // Dropping a whole pair may leave the text below 99 units.
  EXPECT_LE(text.size(), 99u);
}

}  // namespace
