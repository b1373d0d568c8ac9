#pragma once
// The list window in a headless user interface: a plain main window under it,
// a 240 x 268 face (the whole area between the navigation and soft-key bars)
// with colours that survive 5-6-5 pixels, and an owner that records what the
// window reports.
//
// Layout of the face: title bar T0 = 26, rows R = 28, W = 240, H = 268, so the
// list area holds 242 pixels; the indicator's radius is 6 and the strip starts
// at x = 213.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lists/list_model.h"
#include "lists/list_window.h"
#include "platform/graphics/colour.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "skin/skin_builders.h"
#include "skin/skin_format.h"
#include "skin/skin_model.h"
#include "support/headless_ui.h"

namespace qv::test {

inline constexpr int kW = 240;
inline constexpr int kH = 268;
inline constexpr int kT0 = 26;
inline constexpr int kR = 28;
inline constexpr int kIcon = 16;
inline constexpr int kStripLeft = 213;
inline constexpr uint32_t kLeftCommand = 1204;
inline constexpr uint32_t kRightCommand = 1205;

// List colours, all distinct after 5-6-5.
namespace lc {
inline constexpr uint32_t Background = 0x00000000;
inline constexpr uint32_t Text = 0x00FFFFFF;
inline constexpr uint32_t Title = 0x00404040;
inline constexpr uint32_t TitleText = 0x0000FFFF;     // yellow
inline constexpr uint32_t Selected = 0x000000FF;      // red
inline constexpr uint32_t SelectedText = 0x0000FF00;  // green
inline constexpr uint32_t Separator = 0x00FF0000;     // blue
inline constexpr uint32_t IconColumn = 0x00FFFF00;    // cyan
inline constexpr uint32_t Check = 0x00C08040;
inline constexpr uint32_t Mark = 0x00808000;  // teal
}  // namespace lc

inline platform::Colour colourOf(uint32_t value) {
  return platform::unpack565(platform::pack565(platform::colourFromValue(value)));
}

// Icons are magenta with a 4 x 4 green square at (6, 6); icon 2 (the arrow)
// has a blue square instead.
inline skin::SkinFileBitmap iconPicture(uint16_t inner) {
  return makePicture(kIcon, kIcon, [inner](int x, int y) {
    const bool square = x >= 6 && x < 10 && y >= 6 && y < 10;
    return square ? inner : skin::kMagenta555;
  });
}

inline skin::SkinFile listSkinFile() {
  skin::SkinFile file;
  file.background = solidPicture(kW, kH, kGrey555);
  file.listColours = {lc::Background,   lc::Text,      lc::Title,  lc::TitleText,  lc::Selected,
                      lc::SelectedText, lc::Separator, 0x00000000, lc::IconColumn, lc::Check};
  file.listMetrics = {kT0, 14, 1, kR, 12, 0, 0, lc::Mark};
  file.iconSize = kIcon;
  for (int i = 0; i < 4; ++i) file.icons.push_back(iconPicture(i == 2 ? kBlue555 : kGreen555));
  return file;
}

inline lists::ListModel numberedRows(int count, int32_t icon = 1) {
  lists::ListModel model;
  for (int i = 0; i < count; ++i)
    model.items.push_back({icon, u"Row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)),
                           false, false, false});
  return model;
}

// What the window told its owner, with the row each notification is about.
struct Report {
  lists::ListNotification code;
  int32_t row;  // the list's selection, or the menu's for MenuEntryChosen
  bool operator==(const Report&) const = default;
};

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    ASSERT_TRUE(
        platform::registerClass({u"WndTestMainClass",
                                 [](platform::Window w, uint32_t m, uintptr_t f, intptr_t s) {
                                   return platform::defaultProcedure(w, m, f, s);
                                 },
                                 platform::kBlack, 0}));
    main_ = platform::createWindow(u"WndTestMainClass", u"Main");
    ASSERT_NE(main_, platform::kNoWindow);
    useSkin(listSkinFile());
  }
  void TearDown() override { lists::unregisterListWindowClass(); }

  void useSkin(const skin::SkinFile& file) {
    skin_ = skin::Skin(file);
    lists::ListWindowClass setup;
    setup.skin = &skin_;
    setup.clearType = [] { return false; };
    setup.softKeys = platform::SoftKeyBarSpec{
        {platform::SoftKey{kLeftCommand, u""}, platform::SoftKey{kRightCommand, u""}}};
    lists::registerListWindowClass(std::move(setup));
  }

  // Opens the window on model (or on list_) and paints it.
  platform::Window open(lists::ListModel* model = nullptr) {
    window_ = lists::createListWindow(platform::ShowCommand::Show, u"Caption", u"Up", u"Playlist",
                                      model ? model : &list_, owner());
    platform::pumpMessages();
    return window_;
  }

  lists::ListOwnerCallback owner() {
    return [this](platform::Window, lists::ListNotification code) {
      const bool menu = code == lists::ListNotification::MenuEntryChosen;
      const lists::ListModel* shown = menu ? &menu_ : current_;
      reports_.push_back({code, shown ? shown->selected : -2});
      if (onReport_) onReport_(code);
    };
  }

  void send(uint32_t message, uintptr_t first = 0, intptr_t second = 0) {
    platform::sendMessage(window_, message, first, second);
    platform::pumpMessages();
  }
  void key(uint32_t code) { send(platform::MsgKeyDown, code); }
  void softKey(uint32_t command) { send(platform::MsgCommand, platform::packCommand(command)); }
  void press(int x, int y) { send(platform::MsgStylusDown, 0, platform::packPoint(x, y)); }
  void move(int x, int y) { send(platform::MsgStylusMove, 0, platform::packPoint(x, y)); }
  void release(int x, int y) { send(platform::MsgStylusUp, 0, platform::packPoint(x, y)); }
  void tap(int x, int y) {
    press(x, y);
    release(x, y);
  }

  // The window's picture as last painted.
  platform::Colour at(int x, int y) const {
    const platform::Surface* s = platform::clientSurface(window_);
    return s ? s->pixel(x, y).value_or(platform::Colour{1, 2, 3}) : platform::Colour{1, 2, 3};
  }

  std::vector<Report> take() { return std::exchange(reports_, {}); }

  HeadlessUi ui_;
  skin::Skin skin_;
  platform::Window main_ = platform::kNoWindow;
  platform::Window window_ = platform::kNoWindow;
  lists::ListModel list_;
  lists::ListModel menu_;
  const lists::ListModel* current_ = &list_;  // the list the owner reports on
  std::vector<Report> reports_;
  std::function<void(lists::ListNotification)> onReport_;
};

}  // namespace qv::test
