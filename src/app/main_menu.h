#pragma once
// The main window's menu: ten rows in groups, each standing for what it does,
// with check marks that follow shuffle, repeat and sleep mode.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"
#include "lists/menu_rows.h"
#include "skin/skin_model.h"

namespace qv::app {

// What a row of the main menu does.
enum class MainMenuAction : int32_t {
  MediaBrowser,
  Equalizer,
  Shuffle,
  Repeat,
  SleepMode,
  Settings,
  SkinSelector,
  About,
  BlankScreen,
  Exit,
};

// The rows in the order shown.
inline constexpr lists::MenuRow<MainMenuAction> kMainMenu[] = {
    {u"Media browser", skin::icon::MediaBrowser, false, false, MainMenuAction::MediaBrowser},
    {u"Equalizer", skin::icon::Equalizer, true, false, MainMenuAction::Equalizer},
    {u"Shuffle", skin::icon::Shuffle, false, false, MainMenuAction::Shuffle},
    {u"Repeat", skin::icon::Repeat, true, false, MainMenuAction::Repeat},
    {u"Sleep mode", skin::icon::SleepMode, true, false, MainMenuAction::SleepMode},
    {u"Settings", skin::icon::Settings, false, false, MainMenuAction::Settings},
    {u"Skin selector", skin::icon::SkinSelector, true, false, MainMenuAction::SkinSelector},
    {u"About...", skin::icon::About, true, false, MainMenuAction::About},
    {u"Blank screen", skin::icon::BlankScreen, false, false, MainMenuAction::BlankScreen},
    {u"Exit", skin::icon::Exit, false, false, MainMenuAction::Exit},
};

// The number of the row that stands for action.
constexpr int32_t mainMenuRow(MainMenuAction action) {
  return lists::rowOf(kMainMenu, action);
}

void setMenuCheck(lists::ListModel& menu, MainMenuAction action, bool checked);

}  // namespace qv::app
