#pragma once
// What a tap on the player face asks of the rest of the program, and what it
// needs to read to decide. The main window implements it; tests record it.
//
// Thread: user-interface thread only. The face calls these from inside its
// stylus handlers; none of them may destroy the face (the main window keeps it
// alive until the handler returns) or call the face's stylus handlers again.

#include <cstdint>

#include "engine/player_types.h"

namespace qv::face {

class FaceActions {
 public:
  virtual ~FaceActions() = default;

  // --- Reads ---
  // The Player's state as the main window last heard it (MsgStateChanged).
  virtual engine::PlayerState playerState() const = 0;
  // The Player's position and duration in milliseconds.
  virtual int32_t playerPosition() = 0;
  virtual int32_t playerDuration() = 0;
  // The volume setting in percent, 0..100.
  virtual int32_t volume() const = 0;
  // The playlist's entry count and its current entry.
  virtual int32_t entryCount() const = 0;
  virtual int32_t currentEntry() const = 0;

  // --- Acts ---
  // Carries out a skin::Command number; numbers outside the table do nothing.
  // It may set redraw flags of its own; the face asks for the repaint after it.
  virtual void runCommand(int32_t command) = 0;
  // Hands a volume in percent to the Player only, while a drag goes on.
  virtual void setPlayerVolume(int32_t percent) = 0;
  // Stores the volume setting and hands it to the Player, when a drag ends.
  virtual void setVolume(int32_t percent) = 0;
  // Seeks the Player to a position in milliseconds (already within 0..duration).
  virtual void seek(int32_t ms) = 0;
  // Timer 1 (the position display, 1000 ms): stopped while a drag moves the
  // position, started again when it ends with the Player playing.
  virtual void stopPositionTimer() = 0;
  virtual void startPositionTimer() = 0;
  // Makes entry index (0..count - 1) the current entry; the title texts and
  // the indicators follow it (the playlist's refreshDisplay). The Player keeps
  // playing what it plays. The face adds the redraw flags itself.
  virtual void chooseEntry(int32_t index) = 0;
  // Asks for a repaint: invalidate the main window without erasing when it is
  // active, nothing otherwise.
  virtual void repaint() = 0;
};

}  // namespace qv::face
