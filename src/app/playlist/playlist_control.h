#pragma once
// Steps through the playlist and plays it: the entry loaded in the Player
// (playingIndex) and the selected one (the playlist's current) stay distinct,
// so the user can pick the next song while one plays.
//
// Thread: user-interface thread only. The Player's threads reach this only
// through MsgStateChanged, which the main window hands to playerStateChanged.
// Every operation refreshes the title texts and the indicators AtFirst, AtLast
// and Playing, and requests its own repaint.

#include <cstdint>
#include <functional>
#include <string>

#include "app/playlist/playlist.h"
#include "app/playlist/playlist_screen.h"
#include "app/playlist/resume_keeper.h"
#include "engine/player.h"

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
  void load(const std::u16string& programFolder);
  bool save(const std::u16string& programFolder) const;

  // Starts the entry at playingIndex, dropping entries the Player cannot open
  // and trying the one that takes their place (wrapping to the first with
  // repeat on). Returns whether something plays.
  bool playEntry();
  // Move current back or on, wrapping. With startAtOnce (the prevNextChangesSong
  // setting, or the screen being blank) a playing Player switches to it at once.
  void stepPrevious(bool startAtOnce);
  void stepNext(bool startAtOnce);
  // Makes index current as a step would (a ring turned to choose the entry);
  // the Player goes on with what it plays. Does nothing outside the list.
  void choose(int32_t index);
  void playOrPause();
  // Makes the playing entry the selected one again.
  void showPlaying();
  // The Player reported stopped: after a stop of the program's own, re-arms;
  // after a track ended by itself, plays the next entry.
  void advanceAfterTrack();
  // The main window's handling of MsgStateChanged for the playlist.
  void playerStateChanged(engine::PlayerState state);
  // Stops for good and unloads (the sleep timer, and the editor when it
  // removes the playing entry); the stopped notification will not advance.
  void stopForRemoval();

  // The title and artist texts of the current entry.
  void updateTitleTexts();
  // The title texts and the indicators AtFirst, AtLast and Playing.
  void refreshDisplay();

  Playlist playlist;
  int32_t playingIndex = -1;  // entry loaded in the Player, -1 for none
  // Set while the next stopped notification means a track ended by itself.
  bool advanceArmed = true;
  bool shuffle = false;  // random next entry; never stored
  bool repeat = false;   // wrap to the first entry at the end; never stored

 private:
  // A run is alive and not paused (it may still be starting).
  bool playerIsPlaying() const;
  void stopOwnRun();
  // After a failed open: the entry at playingIndex goes; false when nothing is left to try.
  bool dropPlayingEntry();
  void step(int32_t direction, bool startAtOnce);
  void showNewCurrent(uint32_t artDelayMs);
  int32_t randomOtherEntry(int32_t previous);
  void endOfList();
  // Tells the keeper where the Player's entry is left, while it still holds it.
  void leaveLoadedEntry();
  // A long entry just opened continues at its kept place.
  void continueLongEntry(const std::u16string& path);

  engine::Player& player_;
  PlaylistScreen& screen_;
  RandomSource random_;
  ResumeKeeper* resume_ = nullptr;
};

}  // namespace qv::app
