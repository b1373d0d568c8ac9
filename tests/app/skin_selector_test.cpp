// The skin selector from the main menu: its list of the skins folder, a tap
// that loads the skin at once into the running window, the loader's messages
// for a file that does not load, and a folder that changes while the program
// runs.

#include "skin_selector/skin_selector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "face/element_drawing.h"
#include "lists/list_window.h"
#include "main_window_harness.h"
#include "platform/graphics/png_writer.h"
#include "platform/screen/soft_key_bar.h"
#include "support/fixtures.h"
#include "support/jpeg_builder.h"
#include "support/skin_file_order.h"
#include "util/path.h"

using namespace qv;
using app::MainMenuAction;

namespace {

// The small skin's elements on a 240 x 268 face of another pattern; its list
// metrics give a title bar of 20 and rows of 22 pixels.
std::vector<uint8_t> bigSkinBytes() {
  // Only the background differs from the small skin: each pixel's value mixes y and x, each masked
  // to 0 to 31, so rows and columns get different values.
  skin::SkinFile file = test::smallSkinFile();
  file.background = test::makePicture(240, 268, [](int x, int y) {
    return static_cast<uint16_t>(((y & 31) << 10) | ((x & 31) << 5) | 17);
  });
  return skin::writeSkinFile(file);
}

std::vector<uint8_t> otherVersionBytes() {
  // The same skin with version 1999, which the loader turns away with kSkinVersionText in the
  // failing-skin test.
  skin::SkinFile file = test::smallSkinFile();
  file.version = 1999;
  return skin::writeSkinFile(file);
}

// Title bar and row heights of the big skin's list, used by tapRow to aim at the middle of a row.
constexpr int kBigTitle = 20;
constexpr int kBigRow = 22;
// Colour of the solid Folder.jpg, looked for in the art boxes.
constexpr platform::Colour kRed{220, 20, 20};
// Inside the art box (30, 2, 8 x 8) of both skins.
constexpr platform::Point kInBox{33, 5};

// A margin of 12 per channel allows for JPEG decoding and 16-bit colour rounding between the
// picture and the pixel read back; an empty optional never matches.
bool near(std::optional<platform::Colour> a, platform::Colour b) {
  return a && std::abs(a->r - b.r) <= 12 && std::abs(a->g - b.g) <= 12 &&
         std::abs(a->b - b.b) <= 12;
}

// Flattens the surface row by row, so a whole face buffer can be compared before and after in one
// equality.
std::vector<uint16_t> pixels(const platform::Surface& surface) {
  std::vector<uint16_t> result;
  for (int y = 0; y < surface.height(); ++y)
    result.insert(result.end(), surface.row(y), surface.row(y) + surface.width());
  return result;
}

using test::folderOrder;
using test::nameOrder;
using test::names;

// Every slider of skin drawn over its background with the window's values:
// what the face buffer holds after a reload.
void expectSlidersRedrawn(const skin::Skin& shown, const face::DisplayTables& tables,
                          const std::string& path) {
  // A second copy of the same skin file, on which each slider is drawn afresh to give the expected
  // pixels.
  skin::Skin reference;
  // Discards loader messages, so loading the reference adds nothing to what the tests inspect.
  class Quiet : public skin::SkinMessages {
    void show(skin::MessageKind, std::u16string_view) override {}
  } quiet;
  ASSERT_TRUE(skin::loadSkin(reference, quiet, util::fromUtf8(path), true));
  int sliders = 0;
  for (size_t i = 0; i < reference.elementCount(); ++i) {
    const skin::SkinElement& e = reference.element(i);
    if (e.kind() != skin::ElementKind::Slider) continue;
    ++sliders;
    // Each slider is drawn with the window's current value for the quantity it is bound to.
    const double value = tables.sliderValue(static_cast<face::SliderValue>(e.slider().value));
    face::drawSliderIntoFaceBuffer(reference, e, value);
    const platform::Rect area = face::sliderArea(e);
    int differing = 0, drawn = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) {
        differing += shown.faceBuffer().pixel(x, y) != reference.faceBuffer().pixel(x, y);
        // Counts pixels that differ from the background, so a slider that drew nothing cannot pass
        // by matching an untouched background.
        drawn += reference.faceBuffer().pixel(x, y) != reference.background().surface.pixel(x, y);
      }
    EXPECT_GT(drawn, 0) << "slider " << i << " draws nothing over the background";
    EXPECT_EQ(differing, 0) << "slider " << i;
  }
  // A skin without sliders would make the loop prove nothing.
  EXPECT_GT(sliders, 0);
}

class SkinSelectorTest : public test::MainWindowHarness {
 protected:
  void SetUp() override {
    MainWindowHarness::SetUp();
    skins_ = folder_.path() + "skins/";
    test::writeBytes(skins_ + "big.sk2", bigSkinBytes());
    test::writeBytes(folder_.path() + "Folder.jpg", test::solidJpeg(16, 16, kRed));
    app::AppSettings settings;
    settings.skinFileName = u"big.sk2";
    writeSettings(settings);
  }

  // Opens the selector from the main menu; its window, or kNoWindow.
  platform::Window openSelector() {
    // The right soft key opens the main menu. Down is pressed one more time than the selector's
    // row index, then Action opens the selector.
    softKey(app::kRightSoftKeyCommand);
    for (int i = 0; i <= app::mainMenuRow(MainMenuAction::SkinSelector); ++i)
      key(platform::KeyDown);
    key(platform::KeyAction);
    return lists::listWindow();
  }

  int32_t rowOf(std::u16string_view name) const {
    // Searches the selector's current model; returns -1 when the name is not listed, as after a
    // file is added while the list is open.
    const std::vector<std::u16string> rows = names(window_->skinSelector().list());
    const auto it = std::find(rows.begin(), rows.end(), name);
    return it == rows.end() ? -1 : static_cast<int32_t>(it - rows.begin());
  }

  void listKey(uint32_t code) {
    // The key goes straight to the list window, and pumping lets it be handled before the next
    // check.
    platform::sendMessage(lists::listWindow(), platform::MsgKeyDown, code);
    platform::pumpMessages();
  }

  // A tap on a row of the selector laid out by the 240 x 268 skin.
  void tapRow(platform::Window list, int32_t row) {
    // The middle of the row: row 2, for example, is at 20 + 44 + 11 = 75 in the list window's
    // coordinates.
    const int y = kBigTitle + kBigRow * row + kBigRow / 2;
    // Down and up at the same point make a tap; both are sent before pumping.
    platform::sendMessage(list, platform::MsgStylusDown, 0, platform::packPoint(100, y));
    platform::sendMessage(list, platform::MsgStylusUp, 0, platform::packPoint(100, y));
    platform::pumpMessages();
  }

  std::string skins_;
};

TEST_F(SkinSelectorTest, ListsTheFolderInNameOrderWithTheCurrentSkinSelected) {
  // Names made in reverse order, mixed case, which the file system does not keep.
  for (const char* name : {"F6.sk2", "e5.sk2", "D4.sk2", "c3.sk2", "B2.sk2", "a1.sk2"})
    test::writeBytes(skins_ + name, test::smallSkinBytes());
  // A folder named like a skin and a file that is not a skin must both stay out of the list.
  std::filesystem::create_directories(skins_ + "folder.sk2");
  test::writeBytes(skins_ + "notes.txt", {1});
  ASSERT_TRUE(start());
  const std::vector<std::u16string> inFolder = folderOrder(skins_);
  // The order ignores letter case; default-240-320.sk2 is already in the folder from the harness.
  const std::vector<std::u16string> expected = {u"a1.sk2", u"B2.sk2", u"big.sk2",
                                                u"c3.sk2", u"D4.sk2", u"default-240-320.sk2",
                                                u"e5.sk2", u"F6.sk2"};
  // If the file system listed the names sorted by itself, the list could match without the
  // selector sorting, so the test stops here.
  ASSERT_NE(inFolder, expected) << "the file system lists these names sorted; nothing to tell";

  const platform::Window list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  EXPECT_EQ(platform::activeWindow(), list);
  EXPECT_EQ(platform::caption(list), skin_selector::kSkinSelectorCaption);
  EXPECT_EQ(platform::softKeyText(list, 0), u"Cancel");
  EXPECT_EQ(platform::softKeyText(list, 1), u"OK");

  const lists::ListModel& model = window_->skinSelector().list();
  EXPECT_EQ(names(model), expected);
  EXPECT_EQ(model.title, folder_.path16() + u"skins/");
  EXPECT_FALSE(model.checkable);
  EXPECT_EQ(model.scroll, 0);
  for (const lists::ListItem& item : model.items) {
    EXPECT_EQ(item.icon, skin::icon::SkinFile);
    EXPECT_FALSE(item.checked || item.hasArrow || item.solidSeparator);
  }
  // The row of the current skin is selected when the selector opens.
  EXPECT_EQ(model.selected, rowOf(u"big.sk2"));
}

TEST_F(SkinSelectorTest, TheCurrentSkinIsHighlightedUnderADifferentlyCasedName) {
  ASSERT_TRUE(start());
  ASSERT_EQ(window_->settings().skinFileName, u"big.sk2");
  // Two files whose names differ from the stored one only in letter case.
  std::filesystem::rename(skins_ + "big.sk2", skins_ + "Big.Sk2");
  test::writeBytes(skins_ + "BIG.SK2", bigSkinBytes());
  // The settings still name big.sk2, which now exists only under other letter cases.
  const platform::Window list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  const std::vector<std::u16string> order = nameOrder(skins_);
  // The expected row is the last of the two case variants in name order, found by searching from
  // the end.
  const auto last = std::find_if(order.rbegin(), order.rend(), [](const std::u16string& name) {
    return name == u"Big.Sk2" || name == u"BIG.SK2";
  });
  ASSERT_NE(last, order.rend());
  // Turns the reverse iterator into a forward index: with 4 names and a match at index 2, rend -
  // last is 3, and less 1 gives 2.
  const int32_t expected = static_cast<int32_t>(order.rend() - last) - 1;
  EXPECT_EQ(window_->skinSelector().list().selected, expected);

  // On screen: the highlighted row in the selection colour, the others not.
  const int top = platform::navigationBarHeight();
  const auto rowPixel = [&](int32_t row) {
    // Two pixels below the top of a row, at x = 200.
    return platform::composedScreen().pixel(200, top + kBigTitle + kBigRow * row + 2);
  };
  // The skin colour is packed to 565 and back, to match what the 16-bit composed screen holds.
  const platform::Colour selected = platform::unpack565(platform::pack565(
      platform::colourFromValue(window_->skin().listColour(skin::colour::SelectedFill))));
  for (int32_t row = 0; row < window_->skinSelector().list().count(); ++row)
    EXPECT_EQ(rowPixel(row) == selected, row == expected) << row;
}

TEST_F(SkinSelectorTest, ATapLoadsTheSkinAtOnceAndClosesTheSelector) {
  ASSERT_TRUE(start());
  // Time is advanced so that the album art is shown once before the skin changes.
  platform::advanceTime(ui_.clock(), 2000);
  ASSERT_TRUE(waitForArtShows(1));
  const platform::Window list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  const int32_t row = rowOf(u"default-240-320.sk2");
  ASSERT_GE(row, 0);
  tapRow(list, row);

  // No loader message appears, the selector is closed and the main window is active again.
  EXPECT_TRUE(messages_.empty());
  EXPECT_FALSE(platform::isWindow(list));
  EXPECT_EQ(platform::activeWindow(), w());
  const skin::Skin& skin = window_->skin();
  // In this fixture's folder, default-240-320.sk2 has a 40 x 30 face.
  EXPECT_EQ(skin.faceWidth(), 40);
  EXPECT_EQ(skin.faceHeight(), 30);
  EXPECT_EQ(window_->settings().skinFileName, u"default-240-320.sk2");
  // The art boxes and sliders of the new face buffer.
  EXPECT_TRUE(waitForArtShows(2));
  // The reload draws the red art into the art box of the new face buffer.
  EXPECT_TRUE(near(skin.faceBuffer().pixel(kInBox.x, kInBox.y), kRed));
  expectSlidersRedrawn(skin, window_->tables(), skins_ + "default-240-320.sk2");
  // The screen shows the new face: the art and a background pixel.
  const int top = platform::navigationBarHeight();
  EXPECT_TRUE(near(platform::composedScreen().pixel(kInBox.x, top + kInBox.y), kRed));
  // A background pixel on screen, below the navigation bar, is the face buffer's pixel after 565
  // rounding.
  EXPECT_EQ(platform::composedScreen().pixel(1, top + 1),
            platform::unpack565(platform::pack565(*skin.faceBuffer().pixel(1, 1))));

  // The menu panel follows the 40 x 30 face: a twentieth on every side.
  softKey(app::kRightSoftKeyCommand);
  ASSERT_TRUE(window_->menuOpen());
  const platform::Colour frame = platform::unpack565(
      platform::pack565(platform::colourFromValue(skin.listColour(skin::colour::SelectedFill))));
  const platform::Colour inside = platform::unpack565(
      platform::pack565(platform::colourFromValue(skin.listColour(skin::colour::IconColumn))));
  // Panel {2, 1, 38, 28}: its frame at x = 0 and 1, its icon column from x = 2.
  EXPECT_EQ(platform::composedScreen().pixel(0, top + 10), frame);
  EXPECT_EQ(platform::composedScreen().pixel(2, top + 10), inside);
  EXPECT_EQ(platform::composedScreen().pixel(38, top + 10), frame);
  // x = 41 lies past the 40-pixel face, so no frame is drawn there.
  EXPECT_NE(platform::composedScreen().pixel(41, top + 10), frame);
}

TEST_F(SkinSelectorTest, OkLoadsTheSelectionAndCancelChangesNothing) {
  ASSERT_TRUE(start());
  platform::Window list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  listKey(platform::KeyDown);  // moves the selection off big.sk2, wherever it is
  const int32_t chosen = window_->skinSelector().list().selected;
  ASSERT_GE(chosen, 0);
  const std::u16string name =
      window_->skinSelector().list().items[static_cast<size_t>(chosen)].text;
  // kBrowseLeftCommand is the Cancel soft key: the selector closes and the big skin stays.
  platform::sendMessage(list, platform::MsgCommand, platform::packCommand(app::kBrowseLeftCommand));
  platform::pumpMessages();
  EXPECT_FALSE(platform::isWindow(list));
  EXPECT_EQ(window_->skin().faceWidth(), 240);
  EXPECT_EQ(window_->settings().skinFileName, u"big.sk2");

  list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  EXPECT_EQ(window_->skinSelector().list().selected, rowOf(u"big.sk2"));  // refilled
  while (window_->skinSelector().list().selected != chosen) listKey(platform::KeyDown);
  // kBrowseRightCommand, the OK soft key, loads the selected row.
  platform::sendMessage(list, platform::MsgCommand,
                        platform::packCommand(app::kBrowseRightCommand));
  platform::pumpMessages();
  EXPECT_FALSE(platform::isWindow(list));
  EXPECT_EQ(window_->settings().skinFileName, name);
  // The face width shows which skin was loaded: 240 for big.sk2, 40 otherwise.
  EXPECT_EQ(window_->skin().faceWidth(), name == u"big.sk2" ? 240 : 40);
}

TEST_F(SkinSelectorTest, WithNothingSelectedOkAndTheActionKeyDoNothing) {
  ASSERT_TRUE(start());
  // Renaming after start leaves the settings naming big.sk2, which no row matches, so nothing is
  // selected.
  std::filesystem::rename(skins_ + "big.sk2", skins_ + "renamed.sk2");
  const platform::Window list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  ASSERT_EQ(window_->skinSelector().list().selected, -1);
  platform::sendMessage(list, platform::MsgCommand,
                        platform::packCommand(app::kBrowseRightCommand));
  platform::sendMessage(list, platform::MsgKeyDown, platform::KeyAction);
  platform::pumpMessages();
  // With the selection at -1, neither OK nor Action loads anything or closes the list.
  EXPECT_TRUE(platform::isWindow(list));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(window_->settings().skinFileName, u"big.sk2");
}

// A file that does not load: the loader's message owned by the selector, the
// old skin in use and the selector still open.
TEST_F(SkinSelectorTest, ASkinThatDoesNotLoadKeepsTheOldSkinAndTheSelector) {
  struct Case {
    const char* name;
    bool vanishes;  // deleted after the list was filled
    std::u16string_view message;
  };
  // broken.sk2 exists but has the wrong version; gone.sk2 is listed but removed before the tap,
  // which gives the not-found message.
  for (const Case& c : {Case{"broken.sk2", false, skin::kSkinVersionText},
                        Case{"gone.sk2", true, skin::kSkinNotFoundText}}) {
    SCOPED_TRACE(c.name);
    // Written before start, so the file is listed when the selector opens.
    test::writeBytes(skins_ + c.name, otherVersionBytes());
    ASSERT_TRUE(start());
    platform::advanceTime(ui_.clock(), 2000);
    ASSERT_TRUE(waitForArtShows(1));
    // The face before the tap, kept to show that a failed load left it untouched.
    const std::vector<uint16_t> before = pixels(window_->skin().faceBuffer());
    const platform::Window list = openSelector();
    ASSERT_NE(list, platform::kNoWindow);
    if (c.vanishes) std::filesystem::remove(skins_ + c.name);
    // Messages from start are cleared, so only the message from the tap is compared.
    messages_.clear();
    messageOwners_.clear();
    tapRow(list, rowOf(util::fromUtf8(c.name)));

    EXPECT_EQ(messages_,
              (std::vector<Message>{{skin::MessageKind::Error, std::u16string(c.message)}}));
    // The selector window owns the message and stays open and active.
    EXPECT_EQ(messageOwners_, std::vector<platform::Window>{list});
    EXPECT_TRUE(platform::isWindow(list));
    EXPECT_EQ(platform::activeWindow(), list);
    EXPECT_EQ(window_->settings().skinFileName, u"big.sk2");
    EXPECT_EQ(window_->skin().faceWidth(), 240);
    // The art was still shown only once, so no reload happened.
    EXPECT_EQ(window_->albumArtShows(), 1);
    EXPECT_EQ(pixels(window_->skin().faceBuffer()), before);
    // Each iteration ends with the file removed, the window destroyed and pending messages
    // handled, so the next start() begins afresh.
    std::filesystem::remove(skins_ + c.name);
    window_.reset();
    platform::pumpMessages();
  }
}

TEST_F(SkinSelectorTest, ASkinAddedWhileRunningIsListedAtTheNextOpening) {
  ASSERT_TRUE(start());
  platform::Window list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  EXPECT_EQ(rowOf(u"new.sk2"), -1);
  test::writeBytes(skins_ + "new.sk2", test::smallSkinBytes());
  EXPECT_EQ(rowOf(u"new.sk2"), -1);                  // the open list stays as it was
  // Escape closes the selector without choosing anything.
  platform::injectKey(platform::DeviceKey::Escape);  // back to the player
  platform::pumpMessages();
  ASSERT_FALSE(platform::isWindow(list));

  list = openSelector();
  ASSERT_NE(list, platform::kNoWindow);
  // Reopening refills the list from the folder, now with new.sk2 in name order.
  EXPECT_EQ(names(window_->skinSelector().list()), nameOrder(skins_));
  const int32_t row = rowOf(u"new.sk2");
  ASSERT_GE(row, 0);
  tapRow(list, row);
  EXPECT_FALSE(platform::isWindow(list));
  EXPECT_EQ(window_->settings().skinFileName, u"new.sk2");
}

// Switching between the two default skins of the program folder (built by
// qv_default_skins), with pictures of the screen saved under the build folder
// (skin-selector-renders/) to be looked at.
class DefaultSkinSwitch : public test::MainWindowHarness {
 protected:
  // Copies the two built default skins into the test folder's skins directory, adds the red
  // Folder.jpg and starts with default-240-320.sk2. Screenshots go to a folder under the build
  // directory.
  void SetUp() override {
    MainWindowHarness::SetUp();
    const std::string built = test::programDir();
    for (const char* name : {"default-240-320.sk2", "default-480-640.sk2"}) {
      const std::string from = built + "/skins/" + name;
      // A missing file means the default skins were not built; the message names the target to
      // build.
      ASSERT_TRUE(std::filesystem::exists(from)) << from << ": build qv_default_skins";
      std::filesystem::copy_file(from, folder_.path() + "skins/" + name,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    test::writeBytes(folder_.path() + "Folder.jpg", test::solidJpeg(16, 16, kRed));
    app::AppSettings settings;
    settings.skinFileName = u"default-240-320.sk2";
    writeSettings(settings);
    renders_ = test::buildDir() + "/skin-selector-renders/";
    std::filesystem::create_directories(renders_);
  }

  // Chooses name in the selector with the keys; the selector is then gone.
  void choose(std::u16string_view name) {
    // Opens the selector the same way openSelector does.
    softKey(app::kRightSoftKeyCommand);
    for (int i = 0; i <= app::mainMenuRow(MainMenuAction::SkinSelector); ++i)
      key(platform::KeyDown);
    key(platform::KeyAction);
    const platform::Window list = lists::listWindow();
    ASSERT_NE(list, platform::kNoWindow);
    // The list is laid out by the skin in use: its title bar ends where that
    // skin's metric says.
    const skin::Skin& skin = window_->skin();
    // The bottom of the title bar on screen: the navigation bar height plus the current skin's
    // title metric.
    const int titleBottom =
        platform::navigationBarHeight() + skin.listMetric(skin::metric::TitleHeight);
    const platform::Colour title = platform::unpack565(platform::pack565(
        platform::colourFromValue(skin.listColour(skin::colour::TitleBackground))));
    // The last title row has the title colour and the next row does not, so the list follows the
    // metric of the skin in use.
    EXPECT_EQ(platform::composedScreen().pixel(2, titleBottom - 1), title);
    EXPECT_NE(platform::composedScreen().pixel(2, titleBottom), title);
    const lists::ListModel& model = window_->skinSelector().list();
    const std::vector<std::u16string> rows = names(model);
    // Stops early if the name is not listed, before any key is sent.
    ASSERT_NE(std::find(rows.begin(), rows.end(), name), rows.end());
    // Presses Down until the selected row's text is name, at most once per row; holds is checked
    // before selected is used to index items.
    for (int i = 0;
         i < model.count() && (!model.holds(model.selected) ||
                               model.items[static_cast<size_t>(model.selected)].text != name);
         ++i)
      platform::sendMessage(list, platform::MsgKeyDown, platform::KeyDown);
    // Action on the selected row loads that skin and closes the selector.
    platform::sendMessage(list, platform::MsgKeyDown, platform::KeyAction);
    platform::pumpMessages();
    EXPECT_FALSE(platform::isWindow(list));
    EXPECT_EQ(platform::activeWindow(), w());
    EXPECT_TRUE(messages_.empty());
  }

  // The face buffer of the skin now in use holds the sliders and the art.
  void expectFace(int width, int height, const std::string& file) {
    const skin::Skin& skin = window_->skin();
    EXPECT_EQ(skin.faceWidth(), width);
    EXPECT_EQ(skin.faceHeight(), height);
    // The sliders are compared with a fresh draw from the same file.
    expectSlidersRedrawn(skin, window_->tables(), folder_.path() + "skins/" + file);
    int boxes = 0;
    for (size_t i = 0; i < skin.elementCount(); ++i) {
      if (skin.element(i).kind() != skin::ElementKind::ArtBox) continue;
      const skin::ArtBoxLayout box = skin.element(i).artBox();
      ++boxes;
      // The middle of every art box holds the red art.
      EXPECT_TRUE(
          near(skin.faceBuffer().pixel(box.left + box.width / 2, box.top + box.height / 2), kRed));
    }
    EXPECT_GT(boxes, 0);
  }

  // With the main menu open, along the row y = 100 of the face: the panel's
  // frame (2 pixels) just left of x = panelLeft, the face left of it.
  void expectMenuPanelFrom(int panelLeft) {
    const skin::Skin& skin = window_->skin();
    const auto shown = [](platform::Colour c) { return platform::unpack565(platform::pack565(c)); };
    const platform::Colour frame =
        shown(platform::colourFromValue(skin.listColour(skin::colour::SelectedFill)));
    const platform::Colour column =
        shown(platform::colourFromValue(skin.listColour(skin::colour::IconColumn)));
    const int y = platform::navigationBarHeight() + 100;
    const platform::Surface& screen = platform::composedScreen();
    // Three pixels left of the panel, the screen shows the face at row 100. The next two pixels
    // are the frame, and the icon column starts at panelLeft and still holds at panelLeft + 12.
    EXPECT_EQ(screen.pixel(panelLeft - 3, y), shown(*skin.faceBuffer().pixel(panelLeft - 3, 100)));
    EXPECT_EQ(screen.pixel(panelLeft - 2, y), frame);
    EXPECT_EQ(screen.pixel(panelLeft - 1, y), frame);
    EXPECT_EQ(screen.pixel(panelLeft, y), column);
    EXPECT_EQ(screen.pixel(panelLeft + 12, y), column);
  }

  void saveScreen(const std::string& name) {
    EXPECT_TRUE(platform::savePng(platform::composedScreen(), renders_ + name + ".png"));
  }

  std::string renders_;
};

TEST_F(DefaultSkinSwitch, TheFaceSlidersArtAndMenuFollowAndTheNextStartUsesTheChoice) {
  ASSERT_TRUE(start());
  // The first album art is shown before any switch.
  platform::advanceTime(ui_.clock(), 2000);
  ASSERT_EQ(window_->skin().faceWidth(), 240);
  ASSERT_TRUE(waitForArtShows(1));

  choose(u"default-480-640.sk2");
  ASSERT_TRUE(waitForArtShows(2));
  // The 480-640 skin has a 480 x 536 face.
  expectFace(480, 536, "default-480-640.sk2");
  // Each skin load shows the art once more: 2 after the first switch, 3 after the second.
  EXPECT_EQ(window_->albumArtShows(), 2);
  EXPECT_TRUE(platform::savePng(window_->skin().faceBuffer(), renders_ + "face-480-640.png"));
  // The right soft key opens the menu, and pressing it again closes it.
  softKey(app::kRightSoftKeyCommand);
  ASSERT_TRUE(window_->menuOpen());
  expectMenuPanelFrom(24);  // a twentieth of 480
  saveScreen("menu-480-640");
  softKey(app::kRightSoftKeyCommand);

  choose(u"default-240-320.sk2");
  ASSERT_TRUE(waitForArtShows(3));
  expectFace(240, 268, "default-240-320.sk2");
  EXPECT_EQ(window_->albumArtShows(), 3);
  saveScreen("face-240-320");
  // On screen the art boxes and sliders are copied from the face buffer.
  const skin::Skin& skin = window_->skin();
  const int top = platform::navigationBarHeight();
  int compared = 0;
  for (size_t i = 0; i < skin.elementCount(); ++i) {
    const skin::SkinElement& e = skin.element(i);
    platform::Rect area;
    // Art boxes store left, top, width and height, which are turned here into a rectangle with
    // exclusive right and bottom, as sliderArea gives.
    if (e.kind() == skin::ElementKind::Slider)
      area = face::sliderArea(e);
    else if (e.kind() == skin::ElementKind::ArtBox)
      area = {e.artBox().left, e.artBox().top, e.artBox().left + e.artBox().width,
              e.artBox().top + e.artBox().height};
    else
      continue;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x, ++compared)
        ASSERT_EQ(platform::composedScreen().pixel(x, top + y),
                  platform::unpack565(platform::pack565(*skin.faceBuffer().pixel(x, y))))
            << x << ", " << y;
  }
  // compared must be positive, or the loop checked nothing.
  EXPECT_GT(compared, 0);
  softKey(app::kRightSoftKeyCommand);
  expectMenuPanelFrom(12);  // a twentieth of 240
  saveScreen("menu-240-320");
  softKey(app::kRightSoftKeyCommand);

  choose(u"default-480-640.sk2");
  platform::sendMessage(w(), platform::MsgClose);  // saves config.dat
  platform::pumpMessages();
  // Destroying the window before start() makes the next start read config.dat as a program restart
  // would.
  window_.reset();
  ASSERT_TRUE(start());
  // The last choice made before closing is the skin the new start loads.
  EXPECT_EQ(window_->settings().skinFileName, u"default-480-640.sk2");
  EXPECT_EQ(window_->skin().faceWidth(), 480);
  EXPECT_TRUE(messages_.empty());
}

}  // namespace
