#pragma once
// Desktop media controls: the session bus's media player interfaces mapped
// onto the main window. Every call goes through the commands the keys and
// menu rows use, so the face, the playlist and the stored state follow; what
// the bus reads is what the face shows (the current entry's title and
// artist, the volume, shuffle and repeat).
//
// Thread: user-interface thread only. The bus is served there: a watcher
// thread posts MsgMediaBus to the main window when the connection has
// something, and the window calls busReady(). After every message the main
// window handles it calls refresh(), which announces what changed.

#include <cstdint>
#include <memory>

#include "platform/bus/media_player_service.h"
#include "platform/screen/window_messages.h"

namespace qv::app {

class MainWindow;

// Posted to the main window by the bus watcher; no parameters.
inline constexpr uint32_t MsgMediaBus = platform::MsgUser + 100;

// The player's name on the bus: org.mpris.MediaPlayer2.quorvane.
inline constexpr const char* kMediaBusName = "org.mpris.MediaPlayer2.quorvane";

class MediaControls final : public platform::MediaPlayerHandler {
 public:
  // Serves the interfaces for window (which outlives the object); none when
  // there is no session bus, at once.
  static std::unique_ptr<MediaControls> start(MainWindow& window);

  void busReady();
  void refresh();
  // The Player was sent to a new position (by the face or by the bus).
  void seeked();

  // MediaPlayerHandler
  platform::MediaPlayerState mediaState() override;
  int64_t mediaPositionUs() override;
  void playPause() override;
  void play() override;
  void pause() override;
  void stop() override;
  void next() override;
  void previous() override;
  void seekBy(int64_t offsetUs) override;
  void setPosition(int32_t track, int64_t positionUs) override;
  void setVolume(double volume) override;
  void setShuffle(bool on) override;
  void setLoop(platform::MediaLoopStatus loop) override;
  void quit() override;
  void raise() override;

 private:
  explicit MediaControls(MainWindow& window) : window_(window) {}
  // The entry the Player holds, -1 for none.
  int32_t playingEntry() const;
  // A run is loaded and not stopped (it may be paused or starting).
  bool running() const;
  bool playing() const;
  void seekTo(int64_t positionUs);

  MainWindow& window_;
  std::unique_ptr<platform::MediaPlayerService> service_;
};

}  // namespace qv::app
