#pragma once
// Reading config.dat at start-up and writing it at exit, with the hand-over of
// the equalizer, the output settings and the volume to the Player, which keeps
// the authoritative copy of the first two while the program runs.
//
// Thread: user-interface thread only.

#include <string>

#include "app/settings/app_settings.h"
#include "app/settings/settings_ui.h"
#include "engine/player.h"
#include "platform/system/files.h"

namespace qv::app {

// Where the settings come from and go to: the folder of config.dat, ending
// with '/'.
struct SettingsContext {
  std::u16string folder;
  engine::Player& player;
  SettingsUi& ui;
  // The browser's folder when config.dat holds none; empty: the root.
  std::u16string firstBrowserFolder = {};
};

// Sets settings to the defaults, reads config.dat over them and hands the
// result to the browser, the soft key and the Player (which must be stopped).
// Returns whether a file of the current version was read; when none was, the
// caller looks for a skin to start with. outcome (when given) tells a missing
// file from one that is there but cannot be read.
bool loadSettings(const SettingsContext& context, AppSettings& settings,
                  platform::ReadOutcome* outcome = nullptr);

// Whether config.dat is there at all, readable or not.
bool settingsFileFound(const std::u16string& folder);

// Brings settings up to date from the Player and the browser and replaces
// config.dat with them in one step, so a failed or interrupted write leaves the
// old file. Returns whether the file was written; error (when given) receives
// the system's error number of a failure.
bool saveSettings(const SettingsContext& context, AppSettings& settings, int* error = nullptr);

// config.dat's full name in folder.
std::u16string settingsPath(const std::u16string& folder);

// Stores the action and relabels the left soft key.
void setLeftSoftKeyAction(AppSettings& settings, SettingsUi& ui, int32_t action);

}  // namespace qv::app
