// The main window's link to the media browser and the playlist editor: the
// playlist changes they make, with the redraws of the face that follow.

#include "app/main_window_links.h"
#include "app/playlist_name_dialog.h"
#include "dialogs/stored_file_messages.h"
#include "platform/widgets/message_box.h"

namespace qv::app {

namespace redraw = face::redraw;
using skin::MessageKind;

void MainWindow::BrowserLink::loadPlaylist() {
  if (!w_.playlist_) return;
  const PlaylistLoad load = w_.playlist_->load(w_.folders_.stateFolder);
  // The warning shows only when keepPlaylistFile_ turns from false to true, so loading the same
  // unusable file again stays silent, while a load that may replace it clears the flag and lets a
  // later failure warn again.
  const bool toldBefore = w_.keepPlaylistFile_;
  w_.keepPlaylistFile_ = !load.mayReplace();
  if (w_.keepPlaylistFile_ && !toldBefore)
    w_.show(MessageKind::Warning,
            dialogs::unreadableFileText(w_.folders_.playlistFile(), load.outcome, load.damaged));
}

bool MainWindow::BrowserLink::appendToPlaylist(std::u16string path) {
  // False both when there is no playlist control and when the control refuses the path, as a full
  // playlist does.
  return w_.playlist_ && w_.playlist_->append(std::move(path));
}

void MainWindow::BrowserLink::playPlaylistEntry(int32_t index) {
  if (!w_.playlist_) return;
  w_.playlist_->playEntryAt(index);
  // The control refreshes its own texts and indicators; this asks the window to redraw the title
  // texts and playlist controls that changed.
  w_.requestRedraw(redraw::TitleTexts | redraw::PlaylistControls);
}

void MainWindow::BrowserLink::setCurrentEntry(int32_t index) {
  if (!w_.playlist_) return;
  w_.playlist_->setCurrent(index);
  w_.requestRedraw(redraw::TitleTexts | redraw::PlaylistControls);
}

void MainWindow::BrowserLink::refreshMainWindow() {
  if (!w_.playlist_) return;
  // Texts and indicators first, then the album art and a full redraw, so the whole face is drawn
  // again from the refreshed state.
  w_.playlist_->refreshDisplay();
  w_.showAlbumArt();
  w_.face_.markFullRedraw();
  w_.requestRedraw(redraw::TitleTexts | redraw::PlaylistControls);
}

const std::vector<std::u16string>& MainWindow::BrowserLink::playlistEntries() const {
  // A function-local static gives the returned reference something to point at when there is no
  // playlist; it lives until the program ends.
  static const std::vector<std::u16string> kNone;
  return w_.playlist_ ? w_.playlist_->playlist().entries() : kNone;
}

int32_t MainWindow::BrowserLink::playingEntry() const {
  // -1 stands for no entry playing, as it does when no playlist control exists.
  return w_.playlist_ ? w_.playlist_->playingIndex() : -1;
}

void MainWindow::BrowserLink::replacePlaylist(std::vector<std::u16string> entries, int32_t current,
                                              int32_t playing) {
  if (!w_.playlist_) return;
  // The control keeps at most kMaxPlaylistEntries entries and takes current and playing as given.
  w_.playlist_->replaceEntries(std::move(entries), current, playing);
  w_.requestRedraw(redraw::TitleTexts | redraw::PlaylistControls);
}

void MainWindow::BrowserLink::stopForRemoval() {
  if (!w_.playlist_) return;
  w_.playlist_->stopForRemoval();
  // Only the Playing indicator is redrawn here; 0 asks for no other part of the face.
  w_.requestIndicatorRedraw(face::Indicator::Playing, 0);
}

bool MainWindow::BrowserLink::askPlaylistName(std::u16string& name) {
  return app::askPlaylistName(w_.browser_.state().window, name);
}

bool MainWindow::BrowserLink::askYesNo(std::u16string_view question) {
  // True only for Yes; any other result of the box counts as No.
  return platform::messageBox(w_.browser_.state().window, question, u"Warning",
                              platform::MessageIcon::Warning,
                              platform::MessageButtons::YesNo) == platform::MessageResult::Yes;
}

void MainWindow::BrowserLink::showError(std::u16string_view text) {
  platform::messageBox(w_.browser_.state().window, text, u"Error", platform::MessageIcon::Error);
}

}  // namespace qv::app
