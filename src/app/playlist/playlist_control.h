#pragma once
// Steps through the playlist and plays it: the entry loaded in the Player
// (playingIndex) and the current one (the playlist's current) stay distinct,
// so the user can pick the next song while one plays.
//
// Thread: user-interface thread only. The Player's threads reach this only
// through MsgStateChanged and MsgSongChanged, which the main window hands to
// playerStateChanged and songChanged.
//
// The entry that would play next is armed in the Player (Player::armNext)
// whenever the choice may have changed, so that it follows the playing one
// without a gap; playingIndex and current move on only when the Player says
// the new song is heard.
// Every operation refreshes the title texts and the indicators AtFirst, AtLast
// and Playing, and requests its own repaint.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/playlist/playlist.h"
#include "app/playlist/playlist_file.h"
#include "app/playlist/playlist_screen.h"
#include "app/playlist/resume_keeper.h"
#include "engine/player.h"
#include "face/track_tags.h"

namespace qv::app {

// A non-negative pseudo-random number.
using RandomSource = std::function<uint32_t()>;

class PlaylistControl {
 public:
  // player and screen outlive this object. An empty random source is replaced
  // by a generator seeded from the system.
  PlaylistControl(engine::Player& player, PlaylistScreen& screen, RandomSource random = {});

  // Long entries continue where they were left, and the keeper hears of each
  // entry the Player takes and lets go. keeper outlives this object; null: none.
  void setResumeKeeper(ResumeKeeper* keeper) { resume_ = keeper; }

  // Reads playlist.qpl and makes current a valid entry (0 when it is not).
  PlaylistLoad load(const std::u16string& programFolder);
  // error (when given) receives the system's error number of a failure.
  bool save(const std::u16string& programFolder, int* error = nullptr) const;

  // The entries and the current one; the operations below change them.
  const Playlist& playlist() const { return playlist_; }
  // The entry loaded in the Player, -1 for none.
  int32_t playingIndex() const { return playingIndex_; }
  bool shuffle() const { return shuffle_; }
  bool repeat() const { return repeat_; }

  // Starts the entry at index, dropping entries the Player cannot open and
  // trying the one that takes their place (wrapping to the first with repeat
  // on). Returns whether something plays.
  bool playEntryAt(int32_t index);
  // Adds path at the end; false when the playlist is full.
  bool append(std::u16string path);
  // The entry at index was opened in the Player, stopped, from outside (a
  // resumed place): it is the loaded entry, and the first play starts it.
  void adoptLoadedEntry(int32_t index) { playingIndex_ = index; }
  // Makes index the current entry; the Player goes on with what it plays.
  void setCurrent(int32_t index);
  // Takes the entries as edited, with the current and the playing entry
  // where the edit left them (-1: nothing plays).
  void replaceEntries(std::vector<std::u16string> entries, int32_t current, int32_t playing);
  // Random next entry, and wrapping to the first at the end; never stored.
  void setShuffle(bool on);
  void setRepeat(bool on);
  // Move current back or on, wrapping. With startAtOnce (the prevNextChangesSong
  // setting, or the screen being blank) a playing Player switches to it at once.
  void stepPrevious(bool startAtOnce);
  void stepNext(bool startAtOnce);
  // Makes index current as a step would (a ring turned to choose the entry);
  // the Player goes on with what it plays. Does nothing outside the list.
  void choose(int32_t index);
  void playOrPause();
  // Makes the playing entry the current one again.
  void showPlaying();
  // The main window's handling of MsgStateChanged for the playlist; end is
  // why the run ended, with the stopped state. Only a run of the entry loaded
  // now whose data ended moves on to the next entry.
  void playerStateChanged(engine::PlayerState state, engine::RunEnd end);
  // The main window's handling of MsgSongChanged: the armed entry is heard now
  // and is the playing (and, as after a track, the current) one.
  void songChanged();
  // Stops for good and unloads (the sleep timer, and the editor when it
  // removes the playing entry).
  void stopForRemoval();
  // The Player takes output settings only while stopped: the entry that plays
  // or is paused stops, opens again at its position under the new settings and
  // plays on only if it played; otherwise nothing stays loaded. False when the
  // Player refused the settings.
  bool applyOutputSettings(const engine::OutputSettings& settings);

  // The title and artist texts of the current entry.
  void updateTitleTexts();
  // The title texts and the indicators AtFirst, AtLast and Playing.
  void refreshDisplay();

  // Where the title texts look for an entry's tags before its file name;
  // empty (the default) or nothing returned: the file name alone.
  using TagLookup = std::function<std::optional<face::TagTexts>(const std::u16string& path)>;
  void setTagLookup(TagLookup lookup) { tagsOf_ = std::move(lookup); }

 private:
  // playEntryAt for the entry at playingIndex_.
  bool playEntry();
  // A run is alive and not paused (it may still be starting).
  bool playerIsPlaying() const;
  // Starts the loaded entry, or resumes it when paused.
  void startPlayer();
  void stopOwnRun();
  void advanceAfterTrack();
  // The entry advanceAfterTrack would play now; -1 for none.
  int32_t entryAfterTrack();
  // Arms the Player with the entry that would play next (none while nothing
  // plays, or for a long entry that continues at a kept place).
  void armFollowing();
  // After a failed open: the entry at playingIndex goes; false when nothing is left to try.
  bool dropPlayingEntry();
  void step(int32_t direction, bool startAtOnce);
  void showNewCurrent(uint32_t artDelayMs);
  // refreshDisplay, and the titles, the controls and the Playing indicator redrawn.
  void redrawShown();
  int32_t randomOtherEntry(int32_t previous);
  void endOfList();
  // Tells the keeper where the Player's entry is left, while it still holds it.
  void leaveLoadedEntry();
  // A long entry just opened continues at its kept place.
  void continueLongEntry(const std::u16string& path);

  engine::Player& player_;
  PlaylistScreen& screen_;
  RandomSource random_;
  // Runs started whose stopped report has not arrived yet, and how many of
  // those reports belong to runs this object ended or replaced itself: a run
  // whose data ended just as it was stopped must not move the list on.
  int32_t unreportedRuns_ = 0;
  int32_t reportsToIgnore_ = 0;
  Playlist playlist_;
  int32_t playingIndex_ = -1;
  // The entry armed to follow the playing one (-1: none), and the shuffle
  // draw for it, kept until another entry plays or the list changes so that
  // arming again does not choose again.
  int32_t armedIndex_ = -1;
  int32_t shufflePick_ = -1;
  bool shuffle_ = false;
  bool repeat_ = false;
  TagLookup tagsOf_;
  ResumeKeeper* resume_ = nullptr;
};

}  // namespace qv::app
