#pragma once
// What the main window gives its neighbours: the settings store and dialog,
// sleep mode, the skin selector and the media browser each get a narrow view
// of the window instead of the window itself. Private to the main window
// (main_window*.cpp); each link lives as long as the window object.
//
// Thread: user-interface thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"

namespace qv::app {

// The settings: the left soft key's label and the browser's folder for the
// settings store, the choices of the settings dialog (main_window_dialogs.cpp).
class MainWindow::SettingsLink final : public SettingsUi, public dialogs::SettingsHost {
 public:
  explicit SettingsLink(MainWindow& window) : w_(window) {}

  void setLeftSoftKeyLabel(std::u16string_view label) override;
  void setBrowserFolder(std::u16string_view folder) override;
  std::u16string browserFolder() const override;

  dialogs::SettingsChoices settingsChoices() const override;
  void storeSettingsChoices(const dialogs::SettingsChoices& choices) override;
  void applyOutputSettings(const engine::OutputSettings& settings) override;

 private:
  MainWindow& w_;
};

// The sleep mode dialog's minute timer and check mark (main_window_dialogs.cpp).
class MainWindow::SleepLink final : public dialogs::SleepModeHost {
 public:
  explicit SleepLink(MainWindow& window) : w_(window) {}

  void stopSleepTimer() override;
  void startSleepTimer() override;
  void showSleepMode(bool on) override;

 private:
  MainWindow& w_;
};

// The skin in use, its stored name and what follows a reload in place
// (main_window_dialogs.cpp).
class MainWindow::SkinSelectorLink final : public skin_selector::SkinSelectorHost {
 public:
  explicit SkinSelectorLink(MainWindow& window) : w_(window) {}

  skin::Skin& currentSkin() override { return w_.skin_; }
  std::u16string& storedSkinFileName() override { return w_.settings_.skinFileName; }
  void showSkinMessage(platform::Window owner, skin::MessageKind kind,
                       std::u16string_view text) override {
    w_.showMessageOver(owner, kind, text);
  }
  void redrawSliders() override;
  void reloadAlbumArt() override { w_.showAlbumArt(); }

 private:
  MainWindow& w_;
};

// The playlist as the media browser and the playlist editor change it, with
// the main window's redraws that follow each change (main_window_browser.cpp).
class MainWindow::BrowserLink final : public lists::BrowserHost {
 public:
  explicit BrowserLink(MainWindow& window) : w_(window) {}

  void loadPlaylist() override;
  int32_t entryCount() const override { return w_.entryCount(); }
  bool appendToPlaylist(std::u16string path) override;
  void playPlaylistEntry(int32_t index) override;
  void setCurrentEntry(int32_t index) override;
  void refreshMainWindow() override;
  const std::vector<std::u16string>& playlistEntries() const override;
  int32_t currentEntry() const override { return w_.currentEntry(); }
  int32_t playingEntry() const override;
  engine::PlayerState playerState() const override { return w_.playerState(); }
  void replacePlaylist(std::vector<std::u16string> entries, int32_t current,
                       int32_t playing) override;
  void stopForRemoval() override;
  bool askPlaylistName(std::u16string& name) override;
  bool askYesNo(std::u16string_view question) override;
  void showError(std::u16string_view text) override;

 private:
  MainWindow& w_;
};

}  // namespace qv::app
