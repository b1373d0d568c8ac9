#include "app/media_controls.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window.h"
#include "platform/screen/window_system.h"
#include "util/utf.h"

namespace qv::app {

namespace {

using platform::MediaLoopStatus;
using platform::MediaPlaybackStatus;
using skin::Command;

constexpr int64_t kUsPerMs = 1000;

// What the desktop entry's MimeType line claims (the build copies it in,
// separated by commas), so the bus announces the same types.
std::vector<std::string> desktopMimeTypes() {
  std::vector<std::string> types;
  const std::string_view line = QV_DESKTOP_MIME_TYPES;
  for (size_t at = 0; at < line.size();) {
    const size_t end = std::min(line.find(',', at), line.size());
    if (end > at) types.emplace_back(line.substr(at, end - at));
    at = end + 1;
  }
  return types;
}

}  // namespace

std::unique_ptr<MediaControls> MediaControls::start(MainWindow& window) {
  std::unique_ptr<MediaControls> controls(new MediaControls(window));
  const platform::Window target = window.window();
  controls->service_ = platform::MediaPlayerService::connect(
      {kMediaBusName, "Quorvane", "quorvane", desktopMimeTypes()}, *controls,
      [target] { platform::postMessage(target, MsgMediaBus); });
  if (!controls->service_) return nullptr;
  return controls;
}

void MediaControls::busReady() {
  service_->dispatch();
}

void MediaControls::refresh() {
  service_->publish();
}

void MediaControls::seeked() {
  service_->seeked(mediaPositionUs());
}

int32_t MediaControls::playingEntry() const {
  const PlaylistControl* list = window_.playlist();
  return list ? list->playingIndex() : -1;
}

bool MediaControls::running() const {
  return window_.playerState() != engine::PlayerState::Stopped;
}

bool MediaControls::playing() const {
  const engine::PlayerState state = window_.playerState();
  return state == engine::PlayerState::Playing || state == engine::PlayerState::Starting;
}

platform::MediaPlayerState MediaControls::mediaState() {
  platform::MediaPlayerState s;
  s.status = playing()   ? MediaPlaybackStatus::Playing
             : running() ? MediaPlaybackStatus::Paused
                         : MediaPlaybackStatus::Stopped;
  if (const PlaylistControl* list = window_.playlist()) {
    s.shuffle = list->shuffle();
    s.loop = list->repeat() ? MediaLoopStatus::Playlist : MediaLoopStatus::None;
  }
  s.volume = window_.settings().volume / 100.0;
  const int32_t count = window_.entryCount();
  const int32_t current = window_.currentEntry();
  const bool hasEntry = current >= 0 && current < count;
  s.canGoNext = s.canGoPrevious = s.canPlay = s.canPause = hasEntry;
  if (!hasEntry) return s;

  platform::MediaMetadata& data = s.metadata;
  data.track = current;
  data.title = util::toReadableUtf8(window_.tables().text(face::TextSlot::TitleText));
  data.artist = util::toReadableUtf8(window_.tables().text(face::TextSlot::ArtistText));
  const PlaylistControl& list = *window_.playlist();  // an entry implies a playlist
  const std::u16string& path = list.playlist().entry(current);
  data.url = util::fileUrl(path);
  if (!window_.albumArtFile().empty()) data.artUrl = util::fileUrl(window_.albumArtFile());
  // The length is known for the entry the Player holds.
  if (running() && list.playingIndex() == current && window_.player()) {
    const int32_t duration = window_.player()->duration();
    if (duration > 0) data.lengthUs = duration * kUsPerMs;
  }
  s.canSeek = data.lengthUs > 0;
  return s;
}

int64_t MediaControls::mediaPositionUs() {
  if (!running() || !window_.player()) return 0;
  return window_.player()->position() * kUsPerMs;
}

void MediaControls::playPause() {
  if (playing())
    pause();
  else
    play();
}

void MediaControls::play() {
  if (playing() || window_.entryCount() == 0) return;
  // A paused entry resumes even when another one is current.
  if (running() && playingEntry() != window_.currentEntry())
    window_.runCommand(static_cast<int32_t>(Command::ShowPlaying));
  window_.runCommand(static_cast<int32_t>(Command::PlayPause));
  window_.repaint();
}

// The action key pauses only when the current entry is the playing one;
// otherwise it would start the current one. Pausing from afar makes the
// playing entry current first, as "Show playing" does.
void MediaControls::pause() {
  if (!playing()) return;
  if (playingEntry() != window_.currentEntry())
    window_.runCommand(static_cast<int32_t>(Command::ShowPlaying));
  window_.runCommand(static_cast<int32_t>(Command::PlayPause));
  window_.repaint();
}

void MediaControls::stop() {
  if (!running()) return;
  if (PlaylistControl* list = window_.playlist()) {
    list->stopForRemoval();
    window_.requestIndicatorRedraw(face::Indicator::Playing, 0);
  }
  window_.repaint();
}

// Whoever presses Next on a headset does not see the face: the step starts
// the new entry at once while one plays, as the keys do with the screen blank.
void MediaControls::next() {
  if (PlaylistControl* list = window_.playlist()) list->stepNext(/*startAtOnce=*/true);
  window_.repaint();
}

void MediaControls::previous() {
  if (PlaylistControl* list = window_.playlist()) list->stepPrevious(/*startAtOnce=*/true);
  window_.repaint();
}

void MediaControls::seekBy(int64_t offsetUs) {
  seekTo(std::max<int64_t>(0, mediaPositionUs() + offsetUs));
}

void MediaControls::setPosition(int32_t track, int64_t positionUs) {
  if (track != window_.currentEntry()) return;  // a stale id: the client saw another entry
  const platform::MediaPlayerState s = mediaState();
  if (!s.canSeek || positionUs > s.metadata.lengthUs) return;
  seekTo(positionUs);
}

void MediaControls::seekTo(int64_t positionUs) {
  const platform::MediaPlayerState s = mediaState();
  if (!s.canSeek) return;
  // Past the end is the next entry.
  if (positionUs >= s.metadata.lengthUs) {
    next();
    return;
  }
  window_.seek(static_cast<int32_t>(positionUs / kUsPerMs));
}

void MediaControls::setVolume(double volume) {
  const auto percent = static_cast<int32_t>(std::lround(volume * 100));
  window_.changeVolume(percent - window_.settings().volume);
  window_.repaint();
}

void MediaControls::setShuffle(bool on) {
  const PlaylistControl* list = window_.playlist();
  if (!list || list->shuffle() == on) return;
  window_.runCommand(static_cast<int32_t>(Command::ToggleShuffle));
  window_.repaint();
}

void MediaControls::setLoop(MediaLoopStatus loop) {
  const PlaylistControl* list = window_.playlist();
  if (!list || list->repeat() == (loop == MediaLoopStatus::Playlist)) return;
  window_.runCommand(static_cast<int32_t>(Command::ToggleRepeat));
  window_.repaint();
}

// Posted, not sent: the close request destroys this object, and the bus is
// still inside the call.
void MediaControls::quit() {
  platform::postMessage(window_.window(), platform::MsgClose);
}

void MediaControls::raise() {
  platform::postMessage(window_.window(), platform::MsgBringToFront);
}

}  // namespace qv::app
