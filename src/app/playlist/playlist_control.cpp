#include "app/playlist/playlist_control.h"

#include <memory>
#include <optional>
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

PlaylistLoad PlaylistControl::load(const std::u16string& programFolder) {
  const PlaylistLoad load = loadPlaylist(programFolder, playlist_);
  if (!playlist_.holds(playlist_.current())) playlist_.setCurrent(0);
  return load;
}

bool PlaylistControl::save(const std::u16string& programFolder, int* error) const {
  return savePlaylist(programFolder, playlist_, error);
}

bool PlaylistControl::playerIsPlaying() const {
  const engine::PlayerState state = player_.state();
  return state == engine::PlayerState::Playing || state == engine::PlayerState::Starting;
}

void PlaylistControl::startPlayer() {
  const bool fresh = player_.state() == engine::PlayerState::Stopped;
  if (player_.play() && fresh) ++unreportedRuns_;
}

// Whatever ended the runs so far, their reports must not advance.
void PlaylistControl::stopOwnRun() {
  reportsToIgnore_ = unreportedRuns_;
  player_.close();
  armedIndex_ = -1;
}

bool PlaylistControl::playEntry() {
  bool dropped = false;
  leaveLoadedEntry();
  for (;;) {
    stopOwnRun();
    if (!playlist_.holds(playingIndex_)) break;  // asked for an entry that is not there
    if (player_.open(playlist_.entry(playingIndex_))) {
      playlist_.setCurrent(playingIndex_);
      continueLongEntry(playlist_.entry(playingIndex_));
      shufflePick_ = -1;
      armFollowing();  // before the run starts, however short the song
      startPlayer();
      refreshDisplay();
      if (dropped) screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
      return true;
    }
    dropped = true;
    if (!dropPlayingEntry()) break;
    updateTitleTexts();
  }
  playingIndex_ = -1;
  refreshDisplay();
  if (dropped) screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
  return false;
}

// Every call removes one entry, so playEntry's loop ends.
bool PlaylistControl::dropPlayingEntry() {
  playlist_.removeAt(playingIndex_);
  if (!playlist_.holds(playlist_.current())) playlist_.setCurrent(0);
  screen_.refreshPlaylistEditor();
  if (playingIndex_ < playlist_.count()) return true;  // the next entry moved into its place
  if (repeat_ && !playlist_.empty()) {
    playingIndex_ = 0;
    return true;
  }
  return false;
}

bool PlaylistControl::playEntryAt(int32_t index) {
  playingIndex_ = index;
  return playEntry();
}

bool PlaylistControl::append(std::u16string path) {
  if (!playlist_.append(std::move(path))) return false;
  armFollowing();  // the playing entry may have been the last
  return true;
}

void PlaylistControl::setCurrent(int32_t index) {
  playlist_.setCurrent(index);
  armFollowing();
  refreshDisplay();
}

void PlaylistControl::replaceEntries(std::vector<std::u16string> entries, int32_t current,
                                     int32_t playing) {
  playlist_.assign(std::move(entries), current);
  playingIndex_ = playing;
  shufflePick_ = -1;
  armFollowing();
  refreshDisplay();
}

void PlaylistControl::setShuffle(bool on) {
  shuffle_ = on;
  shufflePick_ = -1;
  armFollowing();
}

void PlaylistControl::setRepeat(bool on) {
  repeat_ = on;
  armFollowing();
}

void PlaylistControl::stepPrevious(bool startAtOnce) {
  step(-1, startAtOnce);
}

void PlaylistControl::stepNext(bool startAtOnce) {
  step(+1, startAtOnce);
}

// Moves current one entry on, wrapping past either end.
void PlaylistControl::step(int32_t direction, bool startAtOnce) {
  if (playlist_.empty()) return;
  const int32_t moved = playlist_.current() + direction;
  const int32_t wrapped = direction < 0 ? playlist_.count() - 1 : 0;
  playlist_.setCurrent(moved < 0 || moved >= playlist_.count() ? wrapped : moved);
  if (startAtOnce && playerIsPlaying()) {
    playingIndex_ = playlist_.current();
    playEntry();
  }
  armFollowing();
  showNewCurrent(kArtDelayAfterStepMs);
}

void PlaylistControl::choose(int32_t index) {
  if (!playlist_.holds(index)) return;
  playlist_.setCurrent(index);
  armFollowing();
  showNewCurrent(kArtDelayAfterStepMs);
}

// The texts and controls of a new current entry, and its album art later.
void PlaylistControl::showNewCurrent(uint32_t artDelayMs) {
  refreshDisplay();
  screen_.requestRedraw(redraw::TitleTexts | redraw::PlaylistControls);
  screen_.startAlbumArtTimer(artDelayMs);
}

void PlaylistControl::playOrPause() {
  if (playlist_.empty()) return;
  if (playlist_.current() == playingIndex_) {
    switch (player_.state()) {
      case engine::PlayerState::Playing:
        player_.pause();
        break;
      case engine::PlayerState::Starting:
        break;  // about to play: nothing to pause yet
      default:
        startPlayer();  // resumes a paused track or starts the loaded one
        break;
    }
  } else {
    playingIndex_ = playlist_.current();
    playEntry();
  }
  redrawShown();
}

void PlaylistControl::showPlaying() {
  if (playingIndex_ < 0) return;
  const bool moved = playlist_.current() != playingIndex_;
  playlist_.setCurrent(playingIndex_);
  armFollowing();
  redrawShown();
  if (moved) screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
}

void PlaylistControl::advanceAfterTrack() {
  if (playingIndex_ != playlist_.current()) {  // the user chose what plays next
    playingIndex_ = playlist_.current();
    playEntry();
    redrawShown();
    return;
  }
  const int32_t next = entryAfterTrack();
  if (next < 0) {
    playlist_.setCurrent(0);
    endOfList();
    return;
  }
  playlist_.setCurrent(next);
  playingIndex_ = next;
  playEntry();
  showNewCurrent(kArtDelayAfterAdvanceMs);
}

int32_t PlaylistControl::entryAfterTrack() {
  if (playingIndex_ != playlist_.current()) return playlist_.current();  // the user chose it
  int32_t next = playlist_.current();
  if (!shuffle_) {
    next = playlist_.current() + 1;
  } else if (playlist_.count() > 1) {
    if (!playlist_.holds(shufflePick_) || shufflePick_ == playlist_.current())
      shufflePick_ = randomOtherEntry(playlist_.current());
    next = shufflePick_;
  }
  if (playlist_.holds(next)) return next;
  return repeat_ && !playlist_.empty() ? 0 : -1;
}

// A long entry with a kept place is not armed: it opens after the run ends,
// as any entry did, and continues there.
void PlaylistControl::armFollowing() {
  int32_t next = playlist_.holds(playingIndex_) ? entryAfterTrack() : -1;
  if (playlist_.holds(next) && resume_ && resume_->mayResume(-1, playlist_.entry(next))) next = -1;
  armedIndex_ = playlist_.holds(next) ? next : -1;
  player_.armNext(armedIndex_ >= 0 ? playlist_.entry(armedIndex_) : std::u16string());
}

// Like advanceAfterTrack, but the Player already plays the entry: only what
// shows it moves on.
void PlaylistControl::songChanged() {
  if (reportsToIgnore_ > 0) return;  // announced before a stop this object asked for
  if (!playlist_.holds(armedIndex_)) return;
  if (resume_) {
    resume_->finished();
    resume_->arrived(playlist_.entry(armedIndex_));
  }
  const bool chosen = playingIndex_ != playlist_.current();
  playingIndex_ = armedIndex_;
  shufflePick_ = -1;
  if (chosen) {
    redrawShown();
  } else {
    playlist_.setCurrent(playingIndex_);
    showNewCurrent(kArtDelayAfterAdvanceMs);
  }
  screen_.refreshPlaylistEditor();
  armFollowing();
}

// Uniform over the entries other than previous with a single draw, so a poor
// generator cannot keep the choice looping.
int32_t PlaylistControl::randomOtherEntry(int32_t previous) {
  const auto count = static_cast<uint32_t>(playlist_.count());
  if (!playlist_.holds(previous)) return static_cast<int32_t>(random_() % count);
  const auto pick = static_cast<int32_t>(random_() % (count - 1));
  return pick >= previous ? pick + 1 : pick;
}

void PlaylistControl::endOfList() {
  leaveLoadedEntry();
  playingIndex_ = -1;
  player_.close();
  armedIndex_ = -1;
  screen_.setSliderValue(face::SliderValue::ProgressValue, 0.0);
  refreshDisplay();
  screen_.requestIndicatorRedraw(Indicator::Playing,
                                 redraw::TitleTexts | redraw::Position | redraw::PlaylistControls);
  screen_.refreshPlaylistEditor();
  screen_.startAlbumArtTimer(kArtDelayAfterStepMs);
}

void PlaylistControl::playerStateChanged(engine::PlayerState state, engine::RunEnd end) {
  if (state == engine::PlayerState::Playing) screen_.refreshPlaylistEditor();
  if (state != engine::PlayerState::Stopped) return;
  if (unreportedRuns_ > 0) --unreportedRuns_;
  if (reportsToIgnore_ > 0) {
    --reportsToIgnore_;
    return;
  }
  if (end == engine::RunEnd::DataEnded) {
    advanceAfterTrack();
    return;
  }
  // A run that failed (its device lost, its data unreadable) or was stopped
  // from outside keeps its entry loaded for the next Play; the face shows it stopped.
  redrawShown();
}

bool PlaylistControl::applyOutputSettings(const engine::OutputSettings& settings) {
  const engine::PlayerState state = player_.state();
  const bool reopen = state == engine::PlayerState::Playing || state == engine::PlayerState::Paused;
  const int32_t position = reopen ? player_.position() : 0;
  stopOwnRun();
  const bool taken = player_.setOutputSettings(settings);
  // A song that does not open again leaves the Player without a source.
  if (reopen && playlist_.holds(playingIndex_) && player_.open(playlist_.entry(playingIndex_))) {
    armFollowing();
    player_.seek(position);
    if (state == engine::PlayerState::Playing) startPlayer();
  } else {
    playingIndex_ = -1;
    refreshDisplay();
  }
  return taken;
}

void PlaylistControl::stopForRemoval() {
  leaveLoadedEntry();
  stopOwnRun();
  playingIndex_ = -1;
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
  std::optional<std::u16string_view> current;
  if (playlist_.holds(playlist_.current())) current = playlist_.entry(playlist_.current());
  const face::TrackName name = face::titleTexts(
      current, current && tagsOf_ ? tagsOf_(std::u16string(*current)) : std::nullopt);
  screen_.setText(face::TextSlot::TitleText, name.title);
  screen_.setText(face::TextSlot::ArtistText, name.artist);
}

void PlaylistControl::redrawShown() {
  refreshDisplay();
  screen_.requestIndicatorRedraw(Indicator::Playing, redraw::TitleTexts | redraw::PlaylistControls);
}

void PlaylistControl::refreshDisplay() {
  updateTitleTexts();
  const int32_t current = playlist_.current();
  screen_.setIndicator(Indicator::AtFirst, current == 0);
  screen_.setIndicator(Indicator::AtLast, current == playlist_.count() - 1);
  screen_.setIndicator(Indicator::Playing,
                       playingIndex_ >= 0 && playingIndex_ == current && playerIsPlaying());
}

}  // namespace qv::app
