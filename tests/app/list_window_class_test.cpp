// The list window as the main window's start-up registers it: the skin's
// list colours, soft-key bar 302 with its commands, the menu's texts from the
// string table, and its end when the player comes back or goes.

#include <gtest/gtest.h>

#include <vector>

#include "app/resources.h"
#include "lists/list_window.h"
#include "main_window_harness.h"
#include "platform/screen/soft_key_bar.h"

using namespace qv;
using N = lists::ListNotification;

namespace {

using ListWindowClassTest = test::MainWindowHarness;

lists::ListModel threeRows() {
  lists::ListModel model;
  for (const char16_t* text : {u"One", u"Two", u"Three"})
    model.items.push_back({1, text, false, false, false});
  return model;
}

TEST_F(ListWindowClassTest, StartUpRegistersItWithTheSkinAndSoftKeyBar302) {
  ASSERT_TRUE(start());
  lists::ListModel model = threeRows();
  std::vector<N> reports;
  const platform::Window list =
      lists::createListWindow(platform::ShowCommand::Show, u"Media browser", u"Up", u"Playlist",
                              &model, [&](platform::Window, N code) { reports.push_back(code); });
  ASSERT_NE(list, platform::kNoWindow);
  platform::pumpMessages();
  EXPECT_EQ(platform::activeWindow(), list);
  EXPECT_EQ(platform::softKeyText(list, 0), u"Up");
  EXPECT_EQ(platform::softKeyText(list, 1), u"Playlist");

  // The small skin: title bar 20, rows 22, icon column colour 0x888888, on a 40 x 30 face.
  const skin::Skin& skin = window_->skin();
  const auto shown = [](uint32_t value) {
    return platform::unpack565(platform::pack565(platform::colourFromValue(value)));
  };
  const int top = platform::navigationBarHeight();
  EXPECT_EQ(platform::composedScreen().pixel(1, top + 25), shown(skin.listColour(8)));
  EXPECT_EQ(platform::composedScreen().pixel(30, top + 5), shown(skin.listColour(2)));

  // F1 and F2 press the bar's buttons, whose commands are 1204 and 1205.
  platform::injectKey(platform::DeviceKey::F1);
  platform::injectKey(platform::DeviceKey::F2);
  platform::pumpMessages();
  platform::sendMessage(list, platform::MsgCommand, platform::packCommand(app::kBrowseLeftCommand));
  EXPECT_EQ(reports, (std::vector<N>{N::LeftSoftKey, N::RightSoftKey, N::LeftSoftKey}));

  lists::ListModel menu = threeRows();
  lists::openListMenu(list, menu);
  EXPECT_EQ(platform::softKeyText(list, 0), u"Cancel");
  EXPECT_EQ(platform::softKeyText(list, 1), u"OK");

  // Escape is the navigation bar's close button: the player comes back and the list goes.
  reports.clear();
  platform::injectKey(platform::DeviceKey::Escape);
  platform::pumpMessages();
  EXPECT_EQ(platform::activeWindow(), w());
  EXPECT_FALSE(platform::isWindow(list));
  EXPECT_EQ(reports, (std::vector<N>{N::ListDestroyed}));
}

TEST_F(ListWindowClassTest, TheMainWindowTakesTheListWindowWithIt) {
  ASSERT_TRUE(start());
  lists::ListModel model = threeRows();
  int destroyed = 0;
  const platform::Window list = lists::createListWindow(
      platform::ShowCommand::Show, u"Media browser", u"Up", u"Playlist", &model,
      [&](platform::Window, N code) { destroyed += code == N::ListDestroyed; });
  ASSERT_NE(list, platform::kNoWindow);
  window_.reset();
  platform::pumpMessages();
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(platform::isWindow(list));
  // The class no longer has a skin to draw with.
  EXPECT_EQ(lists::createListWindow(platform::ShowCommand::Show, u"", u"", u"", &model, nullptr),
            platform::kNoWindow);
}

}  // namespace
