// The main window's side of the settings dialog, sleep mode and the skin
// selector: opening them, what they read and change here, and the sleep
// timer's expiry.

#include "app/main_menu.h"
#include "app/main_window.h"
#include "app/settings/settings_store.h"
#include "platform/screen/window_messages.h"

namespace qv::app {

// ---- The settings dialog ----

void MainWindow::openSettings() {
  const platform::DialogTemplate* dialogTemplate = app::dialogTemplate(kSettingsDialogId);
  const std::optional<platform::SoftKeyBarSpec> bar = softKeyBar(kSettingsBarId);
  if (!dialogTemplate || !bar || !player_) return;
  dialogs::runSettingsDialog(*dialogTemplate, *bar, window_, *player_, *this);
}

dialogs::SettingsChoices MainWindow::settingsChoices() const {
  dialogs::SettingsChoices choices;
  choices.sleepAction = settings_.sleepAction;
  choices.leftSoftKeyAction = settings_.leftSoftKeyAction;
  choices.clearType = settings_.clearType != 0;
  choices.lockKeysInStandby = settings_.lockKeysInStandby != 0;
  choices.prevNextChangesSong = settings_.prevNextChangesSong != 0;
  choices.titlesFromTags = titlesFromTags_;
  return choices;
}

void MainWindow::storeSettingsChoices(const dialogs::SettingsChoices& choices) {
  settings_.sleepAction = choices.sleepAction;
  settings_.clearType = choices.clearType ? 1 : 0;
  settings_.lockKeysInStandby = choices.lockKeysInStandby ? 1 : 0;
  settings_.prevNextChangesSong = choices.prevNextChangesSong ? 1 : 0;
  setLeftSoftKeyAction(settings_, *this, choices.leftSoftKeyAction);
  if (choices.titlesFromTags != titlesFromTags_) setTitlesFromTags(choices.titlesFromTags);
}

void MainWindow::applyOutputSettings(const engine::OutputSettings& settings) {
  if (playlist_) playlist_->applyOutputSettings(settings);
}

// ---- Sleep mode ----

void MainWindow::openSleepMode() {
  const platform::DialogTemplate* dialogTemplate = app::dialogTemplate(kSleepModeDialogId);
  if (!dialogTemplate) return;
  platform::updateWindow(window_);  // the card dims the face, not a menu closed just now
  dialogs::runSleepModeDialog(*dialogTemplate, window_, sleepMode_, *this);
}

void MainWindow::stopSleepTimer() {
  platform::killTimer(window_, timer::Sleep);
}

void MainWindow::startSleepTimer() {
  platform::setTimer(window_, timer::Sleep, dialogs::kSleepTickMs);
  face_.markFullRedraw();
  repaint();
}

void MainWindow::showSleepMode(bool on) {
  setMenuCheck(menu_, MainMenuRow::SleepMode, on);
  face_.setIndicator(face::Indicator::SleepOn, on);
}

void MainWindow::sleepMinuteTick() {
  if (sleepMode_.countDownMinute() > 0) return;
  platform::killTimer(window_, timer::Sleep);
  if (settings_.sleepAction == static_cast<int32_t>(SleepAction::CloseApplication)) {
    platform::sendMessage(window_, platform::MsgClose);  // saves the files, then ends
    return;
  }
  // Stops without advancing, unloads the song and forgets which one played.
  if (playlist_) playlist_->stopForRemoval();
  sleepMode_.sleepActive = false;
  showSleepMode(false);
  face_.markFullRedraw();
  repaint();
}

// ---- The skin selector ----

void MainWindow::openSkinSelector() {
  skin_selector::openSkinSelector(folders_.skinsFolder, *this, folders_.userSkinsFolder);
}

void MainWindow::redrawSliders() {
  face_.skinChanged();
}

}  // namespace qv::app
