// The main window's side of the settings, sleep mode and the skin selector:
// opening them, their links (what they read and change here), and the sleep
// timer's expiry.

#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/main_window_links.h"
#include "app/settings/settings_store.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/window_messages.h"

namespace qv::app {

// ---- The settings dialog ----

void MainWindow::openSettings() {
  const platform::DialogTemplate* dialogTemplate = app::dialogTemplate(kSettingsDialogId);
  const std::optional<platform::SoftKeyBarSpec> bar = softKeyBar(kSettingsBarId);
  // A missing dialog template, soft key bar or player leaves the settings unopened without a
  // message.
  if (!dialogTemplate || !bar || !player_) return;
  dialogs::runSettingsDialog(*dialogTemplate, *bar, window_, *player_, *settingsLink_);
}

void MainWindow::SettingsLink::setLeftSoftKeyLabel(std::u16string_view label) {
  // Soft key 0 is the left one.
  platform::setSoftKeyText(w_.window_, 0, label);
}

void MainWindow::SettingsLink::setBrowserFolder(std::u16string_view folder) {
  w_.browser_.setCurrentFolder(folder);
}

std::u16string MainWindow::SettingsLink::browserFolder() const {
  return w_.browser_.currentFolder();
}

dialogs::SettingsChoices MainWindow::SettingsLink::settingsChoices() const {
  // The flags are stored as integers, where any non-zero value reads as on; titlesFromTags is
  // taken from the window, not from the stored settings.
  const AppSettings& settings = w_.settings_;
  dialogs::SettingsChoices choices;
  choices.sleepAction = settings.sleepAction;
  choices.leftSoftKeyAction = settings.leftSoftKeyAction;
  choices.clearType = settings.clearType != 0;
  choices.lockKeysInStandby = settings.lockKeysInStandby != 0;
  choices.prevNextChangesSong = settings.prevNextChangesSong != 0;
  choices.titlesFromTags = w_.titlesFromTags_;
  return choices;
}

void MainWindow::SettingsLink::storeSettingsChoices(const dialogs::SettingsChoices& choices) {
  AppSettings& settings = w_.settings_;
  settings.sleepAction = choices.sleepAction;
  // Flags go back to the store as exactly 1 or 0.
  settings.clearType = choices.clearType ? 1 : 0;
  settings.lockKeysInStandby = choices.lockKeysInStandby ? 1 : 0;
  settings.prevNextChangesSong = choices.prevNextChangesSong ? 1 : 0;
  // The left soft key action goes through setLeftSoftKeyAction with this link instead of being
  // stored directly.
  setLeftSoftKeyAction(settings, *this, choices.leftSoftKeyAction);
  // setTitlesFromTags runs only when the choice differs from the window's current one.
  if (choices.titlesFromTags != w_.titlesFromTags_) w_.setTitlesFromTags(choices.titlesFromTags);
}

void MainWindow::SettingsLink::applyOutputSettings(const engine::OutputSettings& settings) {
  // Without a playlist control the new output settings are not applied here.
  if (w_.playlist_) w_.playlist_->applyOutputSettings(settings);
}

// ---- Sleep mode ----

void MainWindow::openSleepMode() {
  const platform::DialogTemplate* dialogTemplate = app::dialogTemplate(kSleepModeDialogId);
  if (!dialogTemplate) return;
  platform::updateWindow(window_);  // the card dims the face, not a menu closed just now
  dialogs::runSleepModeDialog(*dialogTemplate, window_, sleepMode_, *sleepLink_);
}

void MainWindow::SleepLink::stopSleepTimer() {
  platform::killTimer(w_.window_, timer::Sleep);
}

void MainWindow::SleepLink::startSleepTimer() {
  // The timer repeats every kSleepTickMs until stopSleepTimer or the tick that reaches zero kills
  // it.
  platform::setTimer(w_.window_, timer::Sleep, dialogs::kSleepTickMs);
  // A full redraw and an immediate repaint make the face show the change at once.
  w_.face_.markFullRedraw();
  w_.repaint();
}

void MainWindow::SleepLink::showSleepMode(bool on) {
  // The menu check and the face's SleepOn indicator are set together, so both show the same state.
  setMenuCheck(w_.menu_, MainMenuAction::SleepMode, on);
  w_.face_.setIndicator(face::Indicator::SleepOn, on);
}

void MainWindow::sleepMinuteTick() {
  // While countDownMinute still reports minutes left, the tick ends here and the timer keeps
  // running.
  if (sleepMode_.countDownMinute() > 0) return;
  // Killed before either action, so no further tick arrives after the countdown ends.
  platform::killTimer(window_, timer::Sleep);
  if (settings_.sleepAction == static_cast<int32_t>(SleepAction::CloseApplication)) {
    platform::sendMessage(window_, platform::MsgClose);  // saves the files, then ends
    return;
  }
  // Stops without advancing, unloads the song and forgets which one played.
  if (playlist_) playlist_->stopForRemoval();
  // Sleep mode is switched off in the state, the menu and the face alike, then the whole face is
  // redrawn.
  sleepMode_.sleepActive = false;
  sleepLink_->showSleepMode(false);
  face_.markFullRedraw();
  repaint();
}

// ---- The skin selector ----

void MainWindow::openSkinSelector() {
  skinSelector_.open(folders_.skinsFolder, folders_.userSkinsFolder);
}

void MainWindow::SkinSelectorLink::redrawSliders() {
  // A reloaded skin is followed by skinChanged on the face, which takes care of the sliders.
  w_.face_.skinChanged();
}

}  // namespace qv::app
