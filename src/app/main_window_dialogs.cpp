// The main window's side of sleep mode: opening its dialog, what it reads
// and changes here, and the sleep timer's expiry.

#include "app/main_menu.h"
#include "app/main_window.h"
#include "platform/screen/window_messages.h"

namespace qv::app {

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
    platform::sendMessage(window_, platform::MsgClose);  // saves both files, then ends
    return;
  }
  // Stops without advancing, unloads the song and forgets which one played.
  if (playlist_) playlist_->stopForRemoval();
  sleepMode_.sleepActive = false;
  showSleepMode(false);
  face_.markFullRedraw();
  repaint();
}

}  // namespace qv::app
