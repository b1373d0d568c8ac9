#pragma once
// Desktop media controls: the MPRIS2 interfaces org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player at /org/mpris/MediaPlayer2 on the session
// bus, served over sd-bus. Media keys, headset buttons, lock screens and
// panel widgets reach the player through them.
//
// Threads: the service is made, used and destroyed on one thread, the owner
// (the user-interface thread); every handler call runs there, inside
// dispatch() or publish(). The connection's descriptor is waited on by a
// watcher thread of its own (bus_watch.h) that only calls `wake`; the owner
// answers each wake with dispatch(). Nothing here ever waits for the bus: the
// name is requested without waiting for the answer, and a bus that goes away
// only ends the service (connected() turns false, every call does nothing).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv::platform {

enum class MediaPlaybackStatus { Stopped, Playing, Paused };
enum class MediaLoopStatus { None, Playlist };

struct MediaMetadata {
  int32_t track = -1;     // the track's number, in its id; -1: no track
  int64_t lengthUs = -1;  // -1: not known
  // UTF-8; a string that is not valid UTF-8 goes out with U+FFFD in place of
  // each bad byte, so the connection never refuses a message.
  std::string title;
  std::string artist;  // empty: none
  std::string url;     // empty: none
  std::string artUrl;  // empty: none
  bool operator==(const MediaMetadata&) const = default;
};

// What the player shows, as the bus reads it (Position is asked apart: it moves).
struct MediaPlayerState {
  MediaPlaybackStatus status = MediaPlaybackStatus::Stopped;
  MediaLoopStatus loop = MediaLoopStatus::None;
  bool shuffle = false;
  double volume = 0;  // 0..1
  MediaMetadata metadata;
  bool canGoNext = false;
  bool canGoPrevious = false;
  bool canPlay = false;
  bool canPause = false;
  bool canSeek = false;
  bool operator==(const MediaPlayerState&) const = default;
};

// What the bus asks of the player; called on the owner thread only.
class MediaPlayerHandler {
 public:
  virtual ~MediaPlayerHandler() = default;
  virtual MediaPlayerState mediaState() = 0;
  virtual int64_t mediaPositionUs() = 0;
  virtual void playPause() = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void stop() = 0;
  virtual void next() = 0;
  virtual void previous() = 0;
  // By offsetUs from the position (negative: back).
  virtual void seekBy(int64_t offsetUs) = 0;
  // To positionUs of the track numbered track; ignored for another track.
  virtual void setPosition(int32_t track, int64_t positionUs) = 0;
  virtual void setVolume(double volume) = 0;  // 0..1, already clamped
  virtual void setShuffle(bool on) = 0;
  virtual void setLoop(MediaLoopStatus loop) = 0;
  // Both must not destroy the service from inside the call (post instead).
  virtual void quit() = 0;
  virtual void raise() = 0;
};

struct MediaPlayerIdentity {
  std::string busName;                 // org.mpris.MediaPlayer2.<name>
  std::string identity;                // shown to the user
  std::string desktopEntry;            // the .desktop file's name without its extension
  std::vector<std::string> mimeTypes;  // the ones the .desktop file claims
};

class MediaPlayerService {
 public:
  // Connects to the session bus and serves the interfaces; none when there is
  // no session bus (nothing is waited for either way). handler outlives the
  // service; wake is called on the watcher thread.
  static std::unique_ptr<MediaPlayerService> connect(const MediaPlayerIdentity& id,
                                                     MediaPlayerHandler& handler,
                                                     std::function<void()> wake);
  ~MediaPlayerService();
  MediaPlayerService(const MediaPlayerService&) = delete;
  MediaPlayerService& operator=(const MediaPlayerService&) = delete;

  // Answers what arrived since the last wake (method calls, property reads
  // and writes); the owner calls it for each wake. A connection that failed
  // is closed here.
  void dispatch();
  // Compares the handler's state with the one last sent and emits
  // PropertiesChanged for what differs.
  void publish();
  // Emits Seeked with the new position.
  void seeked(int64_t positionUs);
  bool connected() const;

  struct Connection;  // the sd-bus side, in the .cpp

 private:
  explicit MediaPlayerService(std::unique_ptr<Connection> connection);
  std::unique_ptr<Connection> connection_;
};

// The MPRIS track id of a track number: an object path of ours; for -1 the
// reserved "no track" path (/org/mpris/MediaPlayer2/TrackList/NoTrack).
std::string mediaTrackId(int32_t track);
// The track number in a track id of ours; -1 for any other path.
int32_t mediaTrackNumber(std::string_view trackId);

}  // namespace qv::platform
