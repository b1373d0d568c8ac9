#pragma once
// The main window's menu: ten rows in groups, with check marks that follow
// shuffle, repeat and sleep mode.
//
// Thread: user-interface thread only.

#include <cstdint>

#include "lists/list_model.h"

namespace qv::app {

// Row numbers of the main menu, in the order shown.
enum class MainMenuRow : int32_t {
  MediaBrowser = 0,
  Equalizer = 1,
  Shuffle = 2,
  Repeat = 3,
  SleepMode = 4,
  Settings = 5,
  SkinSelector = 6,
  About = 7,
  BlankScreen = 8,
  Exit = 9,
};

// The rows with their icons and separators; nothing checked or selected.
lists::ListModel makeMainMenu();

void setMenuCheck(lists::ListModel& menu, MainMenuRow row, bool checked);

}  // namespace qv::app
