#include "app/playlist/playlist_control.h"

#include <memory>
#include <random>

#include "app/playlist/playlist_file.h"
#include "face/track_name.h"

namespace qv::app {

namespace {

using face::Indicator;
namespace redraw = face::redraw;

constexpr uint32_t kArtDelayAfterStepMs = 1000;
constexpr uint32_t kArtDelayAfterAdvanceMs = 2000;

RandomSource systemRandom() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<uint32_t>((*engine)() & 0x7FFFFFFF); };
}

}  // namespace

PlaylistControl::PlaylistControl(engine::Player& player, PlaylistScreen& screen,
                                 RandomSource random)
    : player_(player), screen_(screen), random_(random ? std::move(random) : systemRandom()) {}

void PlaylistControl::load(const std::u16string& programFolder) {
  playlist = loadPlaylist(programFolder);
  if (!playlist.holds(playlist.current())) playlist.setCurrent(0);
}

bool PlaylistControl::save(const std::u16string& programFolder) const {
  return savePlaylist(programFolder, playlist);
}

bool PlaylistControl::playerIsPlaying() const {
  const engine::PlayerState state = player_.state();
  return state == engine::PlayerState::Playing || state == engine::PlayerState::Starting;
}

// The stopped notification that follows a stop we ask for must not advance.
void PlaylistControl::stopOwnRun() {
  if (player_.state() != engine::PlayerState::Stopped) {
    advanceArmed = false;
    player_.stop();
  }
  player_.close();
}

bool PlaylistControl::playEntry() {
  bool dropped = false;
  leaveLoadedEntry();
  for (;;) {
    stopOwnRun();
    if (!playlist.holds(playingIndex)) break;  // asked for an entry that is not there
    if (player_.open(playlist.entry(playingIndex))) {
      playlist.setCurrent(playingIndex);
      continueLongEntry(playlist.entry(playingIndex));
      player_.play();
      refreshDisplay();
      if (dropped) screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
      return true;
    }
    dropped = true;
    if (!dropPlayingEntry()) break;
    updateTitleTexts();
  }
  playingIndex = -1;
  refreshDisplay();
  if (dropped) screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
  return false;
}

// Every call removes one entry, so playEntry's loop ends.
bool PlaylistControl::dropPlayingEntry() {
  playlist.removeAt(playingIndex);
  if (!playlist.holds(playlist.current())) playlist.setCurrent(0);
  screen_.refreshPlaylistEditor();
  if (playingIndex < playlist.count()) return true;  // the next entry moved into its place
  if (repeat && !playlist.empty()) {
    playingIndex = 0;
    return true;
  }
  return false;
}

void PlaylistControl::stepPrevious(bool startAtOnce) {
  step(-1, startAtOnce);
}

void PlaylistControl::stepNext(bool startAtOnce) {
  step(+1, startAtOnce);
}

// Moves current one entry on, wrapping past either end.
void PlaylistControl::step(int32_t direction, bool startAtOnce) {
  if (playlist.empty()) return;
  const int32_t moved = playlist.current() + direction;
  const int32_t wrapped = direction < 0 ? playlist.count() - 1 : 0;
  playlist.setCurrent(moved < 0 || moved >= playlist.count() ? wrapped : moved);
  if (startAtOnce && playerIsPlaying()) {
    playingIndex = playlist.current();
    playEntry();
  }
  showNewCurrent(kArtDelayAfterStepMs);
}

void PlaylistControl::choose(int32_t index) {
  if (!playlist.holds(index)) return;
  playlist.setCurrent(index);
  showNewCurrent(kArtDelayAfterStepMs);
}

// The texts and controls of a new current entry, and its album art later.
void PlaylistControl::showNewCurrent(uint32_t artDelayMs) {
  refreshDisplay();
  screen_.requestRedraw(redraw::TitleTexts | redraw::PlaylistControls);
  screen_.startAlbumArtTimer(artDelayMs);
}

void PlaylistControl::playOrPause() {
  if (playlist.empty()) return;
  if (playlist.current() == playingIndex) {
    switch (player_.state()) {
      case engine::PlayerState::Playing:
        player_.pause();
        break;
      case engine::PlayerState::Starting:
        break;  // about to play: nothing to pause yet
      default:
        player_.play();  // resumes a paused track or starts the loaded one
        break;
    }
  } else {
    playingIndex = playlist.current();
    playEntry();
  }
  refreshDisplay();
  screen_.requestIndicatorRedraw(Indicator::Playing, redraw::TitleTexts | redraw::PlaylistControls);
}

void PlaylistControl::showPlaying() {
  if (playingIndex < 0) return;
  const bool moved = playlist.current() != playingIndex;
  playlist.setCurrent(playingIndex);
  refreshDisplay();
  screen_.requestIndicatorRedraw(Indicator::Playing, redraw::TitleTexts | redraw::PlaylistControls);
  if (moved) screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
}

void PlaylistControl::advanceAfterTrack() {
  if (!advanceArmed) {
    advanceArmed = true;
    return;
  }
  if (playingIndex != playlist.current()) {  // the user chose what plays next
    playingIndex = playlist.current();
    playEntry();
    refreshDisplay();
    screen_.requestIndicatorRedraw(Indicator::Playing,
                                   redraw::TitleTexts | redraw::PlaylistControls);
    return;
  }
  int32_t next = playlist.current();
  if (!shuffle)
    next = playlist.current() + 1;
  else if (playlist.count() > 1)
    next = randomOtherEntry(playlist.current());
  playlist.setCurrent(next);
  if (!playlist.holds(next)) {
    playlist.setCurrent(0);
    if (!repeat) {
      endOfList();
      return;
    }
  }
  playingIndex = playlist.current();
  playEntry();
  showNewCurrent(kArtDelayAfterAdvanceMs);
}

// Uniform over the entries other than previous with a single draw, so a poor
// generator cannot keep the choice looping.
int32_t PlaylistControl::randomOtherEntry(int32_t previous) {
  const auto count = static_cast<uint32_t>(playlist.count());
  if (!playlist.holds(previous)) return static_cast<int32_t>(random_() % count);
  const auto pick = static_cast<int32_t>(random_() % (count - 1));
  return pick >= previous ? pick + 1 : pick;
}

void PlaylistControl::endOfList() {
  leaveLoadedEntry();
  playingIndex = -1;
  player_.close();
  screen_.setSliderValue(face::SliderValue::ProgressValue, 0.0);
  refreshDisplay();
  screen_.requestIndicatorRedraw(Indicator::Playing,
                                 redraw::TitleTexts | redraw::Position | redraw::PlaylistControls);
  screen_.refreshPlaylistEditor();
  screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
}

void PlaylistControl::playerStateChanged(engine::PlayerState state) {
  if (state == engine::PlayerState::Stopped) advanceAfterTrack();
  if (state == engine::PlayerState::Playing) screen_.refreshPlaylistEditor();
}

void PlaylistControl::stopForRemoval() {
  leaveLoadedEntry();
  stopOwnRun();
  playingIndex = -1;
  screen_.setIndicator(Indicator::Playing, false);
}

void PlaylistControl::leaveLoadedEntry() {
  if (resume_) resume_->left(player_.position(), player_.duration());
}

// A seek while stopped moves the source: the run about to start begins there.
void PlaylistControl::continueLongEntry(const std::u16string& path) {
  if (!resume_) return;
  const int32_t place = resume_->longEntryPlace(path, player_.duration());
  if (place > 0) player_.seek(place);
  resume_->arrived(path);
}

void PlaylistControl::updateTitleTexts() {
  if (!playlist.holds(playlist.current())) {
    screen_.setText(face::TextSlot::TitleText, face::kEmptyPlaylistTitle);
    screen_.setText(face::TextSlot::ArtistText, face::kUnknownArtist);
    return;
  }
  const face::TrackName name = face::splitTrackName(playlist.entry(playlist.current()));
  screen_.setText(face::TextSlot::TitleText, name.title);
  screen_.setText(face::TextSlot::ArtistText, name.artist);
}

void PlaylistControl::refreshDisplay() {
  updateTitleTexts();
  const int32_t current = playlist.current();
  screen_.setIndicator(Indicator::AtFirst, current == 0);
  screen_.setIndicator(Indicator::AtLast, current == playlist.count() - 1);
  screen_.setIndicator(Indicator::Playing,
                       playingIndex >= 0 && playingIndex == current && playerIsPlaying());
}

}  // namespace qv::app
