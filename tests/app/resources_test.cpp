/*
 * Checks the application's resource tables and then shows their templates on a headless screen.
 * The first tests compare dialog templates, soft-key bars, strings, the presets menu and the
 * program icon against literal expectations. The `ResourceScreens` tests open dialogs over a
 * `FaceWindow` and drive them through `test::DialogScript` callbacks. In those callbacks, `init`
 * fills the controls, `shown` injects keys, taps and text and saves screenshots, and `onMessage`
 * ends the dialog on a chosen command. The last test checks the About template control by control,
 * in top-to-bottom order.
 */
#include "app/resources.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "platform/graphics/drawing.h"
#include "platform/graphics/text.h"
#include "platform/screen/soft_key_menu.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/widgets/dialog.h"
#include "platform/widgets/message_box.h"
#include "support/dialog_script.h"
#include "support/headless_ui.h"

using namespace qv;
using namespace qv::platform;

namespace {

// ---- the tables ----

TEST(Resources, DialogTemplatesCarryTheirCaptionsSizesAndControls) {
  struct Case {
    uint32_t id;
    std::u16string_view caption;
    int width, height;
    size_t controls;
  };
  // Each case gives a template's id, caption, size in dialog units and control count; every
  // template is also expected to use point size 8.
  for (const Case& c : {Case{app::kAboutDialogId, u"About", 125, 106, 8},
                        Case{app::kSleepModeDialogId, u"Sleep mode", 125, 51, 4},
                        Case{app::kSettingsDialogId, u"Settings", 156, 160, 18},
                        Case{app::kAddPresetDialogId, u"Add preset", 123, 56, 3},
                        Case{app::kPlaylistNameDialogId, u"Save playlist", 123, 56, 3}}) {
    const DialogTemplate* t = app::dialogTemplate(c.id);
    ASSERT_NE(t, nullptr) << c.id;
    EXPECT_EQ(t->id, c.id);
    EXPECT_EQ(t->caption, c.caption);
    EXPECT_EQ(t->pointSize, 8);
    EXPECT_EQ(t->width, c.width);
    EXPECT_EQ(t->height, c.height);
    EXPECT_EQ(t->controls.size(), c.controls);
    // Ids are unique within a dialog, and every control lies inside it.
    std::set<uint32_t> ids;
    for (const ControlTemplate& control : t->controls) {
      // Controls with kNoControlId are unnamed labels, so they are left out of the uniqueness
      // check on ids.
      if (control.id != kNoControlId) {
        EXPECT_TRUE(ids.insert(control.id).second) << control.id;
      }
      // The right and bottom edges must not pass the dialog's width and height; for example, the
      // settings check box 704 ends at 7 + 141 = 148, within the template's 156.
      EXPECT_LE(control.x + control.width, t->width) << control.id;
      EXPECT_LE(control.y + control.height, t->height) << control.id;
    }
  }
  // 206 is not among the known dialog ids, so the lookup has to return nullptr rather than some
  // other template.
  EXPECT_EQ(app::dialogTemplate(206), nullptr);
}

TEST(Resources, SettingsTemplateAttachesTheArrowsToTheirFields) {
  const DialogTemplate* t = app::dialogTemplate(app::kSettingsDialogId);
  ASSERT_NE(t, nullptr);
  // Returns the first control with the given id, or nullptr; the checks at the end call it without
  // a null test, so those ids must be among the cases checked first.
  const auto find = [&](uint32_t id) -> const ControlTemplate* {
    for (const ControlTemplate& c : t->controls)
      if (c.id == id) return &c;
    return nullptr;
  };
  struct Case {
    uint32_t id;
    ControlKind kind;
    int x, y, width, height;
  };
  for (const Case& c : {Case{601, ControlKind::DropDownList, 81, 7, 67, 30},
                        Case{602, ControlKind::DropDownList, 81, 22, 67, 44},
                        Case{801, ControlKind::NumberField, 81, 42, 48, 14},
                        Case{1101, ControlKind::UpDown, 118, 42, 11, 14},
                        Case{802, ControlKind::NumberField, 81, 59, 48, 14},
                        Case{1102, ControlKind::UpDown, 118, 59, 11, 14},
                        Case{603, ControlKind::DropDownList, 81, 80, 67, 66},
                        Case{702, ControlKind::CheckBox, 7, 100, 141, 10},
                        Case{703, ControlKind::CheckBox, 7, 113, 141, 10},
                        Case{704, ControlKind::CheckBox, 7, 125, 141, 20}}) {
    const ControlTemplate* control = find(c.id);
    ASSERT_NE(control, nullptr) << c.id;
    EXPECT_EQ(control->kind, c.kind) << c.id;
    EXPECT_EQ((std::array{control->x, control->y, control->width, control->height}),
              (std::array{c.x, c.y, c.width, c.height}))
        << c.id;
  }
  // The up-down arrows are buddied to the number fields they step, and they sit inside each
  // field's right edge: 118 + 11 = 129 = 81 + 48.
  EXPECT_EQ(find(1101)->buddy, 801u);
  EXPECT_EQ(find(1102)->buddy, 802u);
  // Only 704 is twice as tall (20 units), which leaves room for its long caption to wrap onto a
  // second line.
  EXPECT_TRUE(find(704)->style & kStyleMultiline);
  EXPECT_EQ(find(704)->text, u"Change playing song through previous/next button");
}

TEST(Resources, SoftKeyBarsCarryTheirCommandsAndStrings) {
  struct Case {
    uint32_t id;
    uint32_t left;
    std::u16string_view leftText;
    uint32_t right;
    std::u16string_view rightText;
  };
  // Bar 302 has commands on both keys but empty texts; bars 303 and 304 share the right-hand
  // command 1211 with the text OK.
  for (const Case& c :
       {Case{301, 1202, u"Exit", 1203, u"Options"}, Case{302, 1204, u"", 1205, u""},
        Case{303, 1206, u"Cancel", 1211, u"OK"}, Case{304, 1208, u"Presets", 1211, u"OK"}}) {
    const auto bar = app::softKeyBar(c.id);
    ASSERT_TRUE(bar) << c.id;
    EXPECT_EQ(bar->keys[0].command, c.left) << c.id;
    EXPECT_EQ(bar->keys[0].text, c.leftText) << c.id;
    EXPECT_EQ(bar->keys[1].command, c.right) << c.id;
    EXPECT_EQ(bar->keys[1].text, c.rightText) << c.id;
    EXPECT_FALSE(bar->keys[1].menu) << c.id;
    // Only bar 304 puts a menu on its left key; no bar has a menu on the right key.
    EXPECT_EQ(bar->keys[0].menu.has_value(), c.id == 304) << c.id;
  }
  // 305 is not a bar id, so the returned optional is empty.
  EXPECT_FALSE(app::softKeyBar(305));
  EXPECT_EQ(app::resourceString(401), u"OK");
  EXPECT_EQ(app::resourceString(405), u"Cancel");
  EXPECT_EQ(app::resourceString(406), u"Presets");
}

TEST(Resources, PresetsMenuHasItsItemsAndSeparators) {
  const auto items = app::softKeyBar(304)->keys[0].menu;
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 5u);
  const std::vector<std::pair<uint32_t, std::u16string>> expected{{1201, u"Reset equalizer"},
                                                                  {0, u""},
                                                                  {1209, u"Add as preset"},
                                                                  {1210, u"Remove preset"},
                                                                  {0, u""}};
  // Separators are exactly the items with command 0 and empty text, and no item starts checked or
  // greyed.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*items)[i].command, expected[i].first) << i;
    EXPECT_EQ((*items)[i].text, expected[i].second) << i;
    EXPECT_EQ((*items)[i].separator, expected[i].first == 0) << i;
    EXPECT_FALSE((*items)[i].checked || (*items)[i].greyed) << i;
  }
}

TEST(Resources, ProgramIconIsThirtyTwoSquareWithTransparentCorners) {
  const Surface icon = app::programIcon();
  ASSERT_EQ(icon.size(), (Size{32, 32}));
  // Magenta fills the corners, which the test name treats as transparent; a point at the left
  // side, off the corners, must be drawn.
  EXPECT_EQ(icon.pixel(0, 0), kMagenta);
  EXPECT_EQ(icon.pixel(31, 31), kMagenta);
  EXPECT_EQ(icon.pixel(16, 8), kWhite);  // the note's stem
  EXPECT_NE(icon.pixel(4, 16), kMagenta);
}

// ---- the templates on screen ----

// A stand-in for the player face that the dialogs open over. A posted
// MsgUser runs onUser (with whatever is shown over the face by then).
class FaceWindow {
 public:
  FaceWindow() {
    // The lambda captures `this`, so the registered class routes every message for this window
    // into this object's procedure.
    registerClass({u"WndFaceClass", [this](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                     return procedure(w, m, f, s);
                   }});
    window_ = createWindow(u"WndFaceClass", u"Quorvane");
    // The face carries the main soft-key bar, as the player would, before any dialog opens over
    // it.
    createSoftKeyBar(window_, *app::softKeyBar(app::kMainBarId));
    // Runs the pending messages so that the face is set up before a test opens anything over it.
    pumpMessages();
  }
  ~FaceWindow() { destroyWindow(window_); }
  Window window() const { return window_; }
  std::function<void()> onUser;

 private:
  intptr_t procedure(Window w, uint32_t m, uintptr_t f, intptr_t s) {
    // onUser runs first, and the message then falls through to the default procedure like any
    // other message that is not a paint.
    if (m == MsgUser && onUser) onUser();
    if (m != MsgPaint) return defaultProcedure(w, m, f, s);
    PaintScope paint(w);
    Surface& face = *paint.surface();
    // The face paints a dark fill, a ring and a centred bold title, so that screenshots and the
    // dimming check in the sleep test have something to show behind a dialog.
    face.fill({24, 28, 40});
    drawEllipse(face, {40, 60, 200, 220}, Pen{{90, 140, 220}}, Colour{40, 52, 80});
    TextFormat centred;
    centred.horizontal = HAlign::Centre;
    drawText(face, Font::create(18, kWeightBold, true), u"Some Band - A Song", {0, 20, 240, 44},
             centred, kWhite);
    return 0;
  }

  Window window_;
};

class ResourceScreens : public ::testing::Test {
 protected:
  // Each screen test gets its own headless UI and stops at once if it failed to start.
  void SetUp() override { ASSERT_TRUE(ui_.ok()); }
  test::HeadlessUi ui_;
};

TEST_F(ResourceScreens, SettingsTemplateFillsTheScreenWithItsSoftKeys) {
  FaceWindow face;
  Rect last;
  test::DialogScript script;
  // init runs before the dialog is shown; it fills the three lists, sets both up-down controls and
  // checks two boxes.
  script.init = [](Window d) {
    setDialogFullScreen(d);
    createSoftKeyBar(d, *app::softKeyBar(app::kSettingsBarId));
    for (auto item : app::kThreadPriorityItems) addListItem(d, app::kThreadPriorityList, item);
    for (auto item : app::kSleepActionItems) addListItem(d, app::kSleepActionList, item);
    for (auto item : app::kLeftSoftKeyItems) addListItem(d, app::kLeftSoftKeyList, item);
    selectListItem(d, app::kThreadPriorityList, 1);
    selectListItem(d, app::kSleepActionList, 1);
    selectListItem(d, app::kLeftSoftKeyList, 0);
    // With range 1000 to 5000, step 100 and position 1500, the buddied prebuffer field has to show
    // "1500", as checked in shown.
    setItemRange(d, app::kPrebufferLengthArrows, 1000, 5000);
    setItemStep(d, app::kPrebufferLengthArrows, 100);
    setItemPosition(d, app::kPrebufferLengthArrows, 1500);
    setItemRange(d, app::kOutputPrebufferArrows, 0, 100);
    setItemStep(d, app::kOutputPrebufferArrows, 5);
    setItemPosition(d, app::kOutputPrebufferArrows, 50);
    setItemChecked(d, app::kClearTypeCheck, true);
    setItemChecked(d, app::kPrevNextChangesSongCheck, true);
  };
  script.shown = [&](Window d) {
    EXPECT_EQ(caption(activeWindow()), u"Settings");
    EXPECT_EQ(softKeyText(d, 0), u"Cancel");
    EXPECT_EQ(softKeyText(d, 1), u"OK");
    EXPECT_EQ(itemText(d, app::kPrebufferLengthField), u"1500");
    EXPECT_EQ(itemText(d, app::kOutputPrebufferField), u"50");
    // Full screen: the last check box ends above the soft-key bar, nothing scrolls.
    last = itemScreenRect(d, app::kPrevNextChangesSongCheck);
    EXPECT_TRUE(test::saveScreenshot("settings_203"));
    // Tapping the list's centre opens it, so the second screenshot shows the dropped-down choices.
    test::tap(test::centreOf(itemScreenRect(d, app::kLeftSoftKeyList)));
    EXPECT_TRUE(test::saveScreenshot("settings_203_list"));
    injectKey(DeviceKey::Left);  // closes the list without a new choice
    pumpMessages();
    EXPECT_EQ(listSelection(d, app::kLeftSoftKeyList), 0);
    // The right soft key reaches the dialog procedure.
    injectKey(DeviceKey::F2);
    pumpMessages();
  };
  uint32_t softKeyCommand = 0;
  // Every message except the OK command returns 0; the OK command is recorded and ends the dialog
  // with result 1.
  script.onMessage = [&](Window d, uint32_t m, uintptr_t f, intptr_t) -> intptr_t {
    if (m != MsgCommand || commandId(f) != app::kOkCommand) return 0;
    softKeyCommand = commandId(f);
    return endDialog(d, 1);
  };
  // The result is the 1 passed to endDialog, which proves that F2 reached onMessage as the OK
  // command.
  EXPECT_EQ(test::runScriptedDialog(*app::dialogTemplate(app::kSettingsDialogId), script), 1);
  EXPECT_EQ(softKeyCommand, app::kOkCommand);
  // The last check box must end low on the screen (below 200) yet above the soft-key bar at the
  // bottom of a 320-pixel screen.
  EXPECT_GT(last.bottom, 200);
  EXPECT_LE(last.bottom, 320 - softKeyBarHeight());
  // Once the dialog is closed, the face is active again.
  EXPECT_EQ(activeWindow(), face.window());
}

TEST_F(ResourceScreens, SleepTemplateIsACardOverTheFace) {
  FaceWindow face;
  test::DialogScript script;
  script.init = [](Window d) {
    setItemRange(d, app::kSleepSlider, 1, 120);
    setItemPosition(d, app::kSleepSlider, 30);
    const Font normal = itemFont(d, app::kSleepMinutesText);
    setItemFont(d, app::kSleepMinutesText,
                Font::create(static_cast<int>(normal.pixelHeight() * 1.7), kWeightBold, true));
    setItemChecked(d, app::kSleepActiveCheck, true);
  };
  script.shown = [&](Window d) {
    const Rect slider = itemScreenRect(d, app::kSleepSlider);
    // A card: the face shows dimmed at the edges of the screen.
    EXPECT_GT(slider.left, 10);
    EXPECT_LT(slider.right, 230);
    const Colour edge = *composedScreen().pixel(2, 150);
    // The pixel at x 2 must average under 40 per channel, which is how the dimmed face is told
    // apart.
    EXPECT_LT(edge.r + edge.g + edge.b, 3 * 40);
    EXPECT_TRUE(test::saveScreenshot("sleep_202"));
    test::tap(test::centreOf(itemScreenRect(d, app::kSleepOkButton)));
  };
  uint32_t pressed = 0;
  script.onMessage = [&](Window d, uint32_t m, uintptr_t f, intptr_t) -> intptr_t {
    if (m != MsgCommand) return 0;
    pressed = commandId(f);
    // The pressed control's id is the dialog's result, so tapping the OK button makes
    // runScriptedDialog return kSleepOkButton.
    return endDialog(d, pressed);
  };
  EXPECT_EQ(test::runScriptedDialog(*app::dialogTemplate(app::kSleepModeDialogId), script),
            app::kSleepOkButton);
}

TEST_F(ResourceScreens, ErrorMessageBoxAndTheOtherTemplates) {
  FaceWindow face;
  // The box paints before the face hears the posted message; OK has the focus.
  face.onUser = [] {
    updateWindow(activeWindow());
    EXPECT_EQ(caption(activeWindow()), u"Error");
    EXPECT_TRUE(test::saveScreenshot("error_box"));
    // Return presses the focused OK button, so messageBox returns MessageResult::Ok.
    injectKey(DeviceKey::Return);
  };
  postMessage(face.window(), MsgUser);
  EXPECT_EQ(messageBox(face.window(), u"You must specify a name for the new preset.", u"Error",
                       MessageIcon::Error),
            MessageResult::Ok);
  // Cleared so that later MsgUser messages during the template loop do nothing.
  face.onUser = nullptr;

  for (uint32_t id : {app::kAboutDialogId, app::kAddPresetDialogId}) {
    test::DialogScript script;
    script.init = [id](Window d) {
      // The Add preset dialog only moves focus to its name field, so that injected text lands
      // there.
      if (id != app::kAboutDialogId) {
        setItemFocus(d, app::kPresetNameField);
        return;
      }
      const int h = itemFont(d, app::kAboutNameText).pixelHeight();
      // The name gets 1.5 times the template font's height, for example 12 pixels becomes 18; the
      // MP3 credit keeps the same height but is bold.
      setItemFont(d, app::kAboutNameText, Font::create(h * 3 / 2, kWeightBold, true));
      setItemFont(d, app::kAboutMp3CreditText, Font::create(h, kWeightBold, true));
    };
    script.shown = [id](Window d) {
      if (id == app::kAddPresetDialogId) {
        EXPECT_EQ(caption(activeWindow()), u"Add preset");
        injectText("Rock");
        pumpMessages();
        EXPECT_EQ(itemText(d, app::kPresetNameField), u"Rock");
        EXPECT_EQ(itemText(d, app::kAddPresetOkButton), u"OK");
      } else {
        EXPECT_EQ(caption(activeWindow()), u"About");
        EXPECT_EQ(itemText(d, app::kAboutNameText), u"Quorvane");
        EXPECT_EQ(itemText(d, app::kAboutVersionText), u"Version 0.1");
        EXPECT_EQ(itemText(d, app::kAboutMp3CreditText), u"MP3 decoding: libmad");
        EXPECT_EQ(itemText(d, app::kAboutOkButton), u"OK");
        EXPECT_EQ(focusedItem(d), app::kAboutOkButton);
      }
      EXPECT_TRUE(test::saveScreenshot(id == app::kAboutDialogId ? "about_201" : "add_preset_204"));
    };
    // Neither script ends the dialog, so the runner returns kScriptUnfinished for both.
    EXPECT_EQ(test::runScriptedDialog(*app::dialogTemplate(id), script), test::kScriptUnfinished);
  }
}

// The About box's controls, top to bottom: five credits around the name and
// version, and its OK button.
TEST(AboutTemplate, ListsTheCreditsAndTheOkButton) {
  using platform::ControlKind;
  const platform::DialogTemplate* about = app::dialogTemplate(app::kAboutDialogId);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->caption, u"About");
  const std::vector<std::pair<uint32_t, std::u16string_view>> expected = {
      {app::kAboutNameText, u"Quorvane"},
      {app::kAboutVersionText, u"Version 0.1"},
      {platform::kNoControlId, u"A skinnable audio player for pocket computers"},
      {app::kAboutMp3CreditText, u"MP3 decoding: libmad"},
      {platform::kNoControlId, u"(c) Underbit Technologies, Inc."},
      {platform::kNoControlId, u"Ogg Vorbis decoding: Tremor"},
      {platform::kNoControlId, u"(c) Xiph.Org Foundation"},
      {app::kAboutOkButton, u"OK"}};
  ASSERT_EQ(about->controls.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const platform::ControlTemplate& control = about->controls[i];
    EXPECT_EQ(control.id, expected[i].first) << i;
    EXPECT_EQ(control.text, expected[i].second) << i;
    // Every control is a static label except the last, which is the default OK button.
    EXPECT_EQ(control.kind,
              i + 1 == expected.size() ? ControlKind::DefaultButton : ControlKind::Static)
        << i;
    if (i > 0) {
      // Each y is strictly greater than the previous one, which proves the controls are listed top
      // to bottom.
      EXPECT_GT(control.y, about->controls[i - 1].y) << i;
    }
  }
}

}  // namespace
