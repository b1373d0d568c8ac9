/*
 * Publishes the player on the session bus as an MPRIS media player, using sd-bus. A Connection
 * owns the bus, the vtable and name-request slots, and a BusWatch that wakes the owner thread when
 * the bus needs attention. Every callback gets the Connection as userdata and forwards commands to
 * the MediaPlayerHandler or reads its state. After any processing or sending, rearm has to pass
 * sd-bus's wanted events and deadline to the watcher again, because it disarms after each wake.
 * Any bus error closes the connection, and every entry point then does nothing.
 */
#include "platform/bus/media_player_service.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>

#include "platform/bus/bus_watch.h"
#include "util/utf.h"

namespace qv::platform {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// Stands for "no track" and is sent for any negative track number.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// Track ids are this prefix plus a decimal number, and mediaTrackNumber parses them back.
constexpr std::string_view kTrackPrefix = "/org/quorvane/track/";
// Messages answered per dispatch before the loop gets its turn again.
constexpr int kMessagesPerDispatch = 64;

// sd-bus refuses a string that is not valid UTF-8, and with it the message.
std::string readable(const std::string& text) {
  return util::toReadableUtf8(util::fromUtf8(text));
}

// Any value that is neither Playing nor Paused is reported as "Stopped".
const char* statusName(MediaPlaybackStatus status) {
  switch (status) {
    case MediaPlaybackStatus::Playing:
      return "Playing";
    case MediaPlaybackStatus::Paused:
      return "Paused";
    default:
      return "Stopped";
  }
}

}  // namespace

// For example, track 7 gives "/org/quorvane/track/7".
std::string mediaTrackId(int32_t track) {
  if (track < 0) return kNoTrack;
  return std::string(kTrackPrefix) + std::to_string(track);
}

// The inverse of mediaTrackId, returning -1 for any id it did not make, including NoTrack.
int32_t mediaTrackNumber(std::string_view trackId) {
  if (!trackId.starts_with(kTrackPrefix)) return -1;
  const std::string_view digits = trackId.substr(kTrackPrefix.size());
  int32_t track = -1;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), track);
  // Rejects "12x" (unparsed tail), an empty tail, values out of int32 range, and "-5", which
  // from_chars would accept as a number.
  if (error != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      digits[0] == '-')
    return -1;
  return track;
}

// Kept on the heap behind a unique_ptr because its address is registered as sd-bus userdata and
// must not move while the bus lives.
struct MediaPlayerService::Connection {
  Connection(sd_bus* b, MediaPlayerHandler& h, MediaPlayerIdentity i)
      : bus(b), handler(h), id(std::move(i)) {}
  ~Connection() { close(); }

  // The watcher goes first: it must not poll a descriptor being closed.
  void close() {
    watch.reset();
    rootSlot = sd_bus_slot_unref(rootSlot);
    playerSlot = sd_bus_slot_unref(playerSlot);
    nameSlot = sd_bus_slot_unref(nameSlot);
    // Flushes queued outgoing messages before closing. It returns null, so connected() turns false
    // and repeated close calls do nothing.
    if (bus) bus = sd_bus_flush_close_unref(bus);
  }
  // Needed after each dispatch or emit, since the watcher waits only once per arm. If sd-bus
  // cannot report what it waits for, the connection is dropped.
  void rearm() {
    if (!bus || !watch) return;
    const int events = sd_bus_get_events(bus);
    uint64_t deadline = UINT64_MAX;
    if (events < 0 || sd_bus_get_timeout(bus, &deadline) < 0) {
      close();
      return;
    }
    watch->arm(static_cast<short>(events), deadline);
  }

  sd_bus* bus = nullptr;
  sd_bus_slot* rootSlot = nullptr;
  sd_bus_slot* playerSlot = nullptr;
  sd_bus_slot* nameSlot = nullptr;
  MediaPlayerHandler& handler;
  const MediaPlayerIdentity id;
  std::unique_ptr<BusWatch> watch;
  // The last state announced on the bus, empty until the first publish.
  std::optional<MediaPlayerState> published;
  // Allows only one fallback name request, so a second failure does not loop.
  bool triedInstanceName = false;
};

namespace {

using Connection = MediaPlayerService::Connection;

Connection& connectionOf(void* userdata) {
  return *static_cast<Connection*>(userdata);
}

// ---- Root interface ----

int getIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
  // Properties of the root interface are CONST, so clients may cache these values and never see
  // them change.
  return sd_bus_message_append(reply, "s", readable(connectionOf(userdata).id.identity).c_str());
}

int getDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "s",
                               readable(connectionOf(userdata).id.desktopEntry).c_str());
}

int getTrue(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 1);
}

int getFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
             sd_bus_error*) {
  return sd_bus_message_append(reply, "b", 0);
}

int getUriSchemes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                  sd_bus_error*) {
  // An array of one string: the count, then the element.
  return sd_bus_message_append(reply, "as", 1, "file");
}

int getMimeTypes(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
  // The readable copies must outlive the char* list that points into them, and the vector must not
  // grow once that list is built.
  std::vector<std::string> types;
  for (const std::string& type : connectionOf(userdata).id.mimeTypes)
    types.push_back(readable(type));
  std::vector<char*> list;
  for (std::string& type : types) list.push_back(type.data());
  list.push_back(nullptr);
  // sd_bus_message_append_strv takes a null-terminated array, which is why nullptr is pushed last.
  return sd_bus_message_append_strv(reply, list.data());
}

// Makes one method handler per handler action. Each handler runs the action and sends an empty
// reply.
template <void (MediaPlayerHandler::*action)()>
int callAction(sd_bus_message* m, void* userdata, sd_bus_error*) {
  (connectionOf(userdata).handler.*action)();
  return sd_bus_reply_method_return(m, "");
}

const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", callAction<&MediaPlayerHandler::raise>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", callAction<&MediaPlayerHandler::quit>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", getTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", getTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", getFalse, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", getIdentity, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", getDesktopEntry, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", getUriSchemes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", getMimeTypes, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

// ---- Player interface ----

int appendMetadata(sd_bus_message* reply, const MediaMetadata& data) {
  // r carries the first failure forward, skipping later entries, and the container is closed only
  // on success. A state with track -1 sends the NoTrack id, no title, and the length only if it is
  // not negative.
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  if (r < 0) return r;
  r = sd_bus_message_append(reply, "{sv}", "mpris:trackid", "o", mediaTrackId(data.track).c_str());
  if (r >= 0 && data.lengthUs >= 0)
    r = sd_bus_message_append(reply, "{sv}", "mpris:length", "x", data.lengthUs);
  if (r >= 0 && data.track >= 0)
    r = sd_bus_message_append(reply, "{sv}", "xesam:title", "s", readable(data.title).c_str());
  if (r >= 0 && !data.artist.empty())
    r = sd_bus_message_append(reply, "{sv}", "xesam:artist", "as", 1,
                              readable(data.artist).c_str());
  if (r >= 0 && !data.url.empty())
    r = sd_bus_message_append(reply, "{sv}", "xesam:url", "s", readable(data.url).c_str());
  if (r >= 0 && !data.artUrl.empty())
    r = sd_bus_message_append(reply, "{sv}", "mpris:artUrl", "s", readable(data.artUrl).c_str());
  if (r < 0) return r;
  return sd_bus_message_close_container(reply);
}

int getPlayerProperty(sd_bus*, const char*, const char*, const char* property,
                      sd_bus_message* reply, void* userdata, sd_bus_error*) {
  Connection& c = connectionOf(userdata);
  const std::string_view name = property;
  // Position is read on its own, so a read of it does not build a whole state.
  if (name == "Position") return sd_bus_message_append(reply, "x", c.handler.mediaPositionUs());
  const MediaPlayerState s = c.handler.mediaState();
  if (name == "PlaybackStatus") return sd_bus_message_append(reply, "s", statusName(s.status));
  if (name == "LoopStatus")
    return sd_bus_message_append(reply, "s",
                                 s.loop == MediaLoopStatus::Playlist ? "Playlist" : "None");
  if (name == "Shuffle") return sd_bus_message_append(reply, "b", s.shuffle);
  if (name == "Volume") return sd_bus_message_append(reply, "d", s.volume);
  if (name == "Metadata") return appendMetadata(reply, s.metadata);
  if (name == "CanGoNext") return sd_bus_message_append(reply, "b", s.canGoNext);
  if (name == "CanGoPrevious") return sd_bus_message_append(reply, "b", s.canGoPrevious);
  if (name == "CanPlay") return sd_bus_message_append(reply, "b", s.canPlay);
  if (name == "CanPause") return sd_bus_message_append(reply, "b", s.canPause);
  if (name == "CanSeek") return sd_bus_message_append(reply, "b", s.canSeek);
  // Any other name reaching here is Rate, MinimumRate or MaximumRate, since those are the only
  // other vtable entries using this getter.
  return sd_bus_message_append(reply, "d", 1.0);  // Rate, MinimumRate, MaximumRate
}

int setLoopStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
                  void* userdata, sd_bus_error* error) {
  const char* loop = nullptr;
  const int r = sd_bus_message_read(value, "s", &loop);
  if (r < 0) return r;
  const std::string_view name = loop;
  // "Track" (one track again and again) is a mode the player does not have.
  if (name != "None" && name != "Playlist")
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "LoopStatus None or Playlist");
  connectionOf(userdata).handler.setLoop(name == "Playlist" ? MediaLoopStatus::Playlist
                                                            : MediaLoopStatus::None);
  return 0;
}

int setShuffle(sd_bus*, const char*, const char*, const char*, sd_bus_message* value,
               void* userdata, sd_bus_error*) {
  int on = 0;
  const int r = sd_bus_message_read(value, "b", &on);
  if (r < 0) return r;
  connectionOf(userdata).handler.setShuffle(on != 0);
  return 0;
}

int setVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
              sd_bus_error*) {
  double volume = 0;
  const int r = sd_bus_message_read(value, "d", &volume);
  if (r < 0) return r;
  // A NaN fails every comparison, so it becomes 0. Volume is clamped to 0..1, so 1.5 becomes 1.0
  // and -0.2 becomes 0.
  if (!(volume >= 0)) volume = 0;  // NaN too
  connectionOf(userdata).handler.setVolume(std::min(volume, 1.0));
  return 0;
}

// The rate is fixed; a write of another one is taken and changes nothing.
int setRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void*,
            sd_bus_error*) {
  double rate = 0;
  // A failed read passes its negative code through, and any success becomes 0.
  return std::min(sd_bus_message_read(value, "d", &rate), 0);
}

int seekMethod(sd_bus_message* m, void* userdata, sd_bus_error*) {
  int64_t offset = 0;
  const int r = sd_bus_message_read(m, "x", &offset);
  if (r < 0) return r;
  // The offset is relative and in microseconds, and it may be negative.
  connectionOf(userdata).handler.seekBy(offset);
  return sd_bus_reply_method_return(m, "");
}

int setPositionMethod(sd_bus_message* m, void* userdata, sd_bus_error*) {
  const char* track = nullptr;
  int64_t position = 0;
  const int r = sd_bus_message_read(m, "ox", &track, &position);
  if (r < 0) return r;
  const int32_t number = mediaTrackNumber(track);
  // Ids not made by mediaTrackId, and negative positions, are ignored but still answered with an
  // empty reply.
  if (number >= 0 && position >= 0) connectionOf(userdata).handler.setPosition(number, position);
  return sd_bus_reply_method_return(m, "");
}

int openUriMethod(sd_bus_message* m, void*, sd_bus_error* error) {
  const char* uri = nullptr;
  const int r = sd_bus_message_read(m, "s", &uri);
  if (r < 0) return r;
  // The argument is still read first, so a malformed call gets the read error instead.
  return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "files are added in the browser");
}

// Properties with this flag are the ones publish announces through PropertiesChanged.
constexpr uint64_t kEmits = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;

const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", callAction<&MediaPlayerHandler::next>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", callAction<&MediaPlayerHandler::previous>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", callAction<&MediaPlayerHandler::pause>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", callAction<&MediaPlayerHandler::playPause>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", callAction<&MediaPlayerHandler::stop>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", callAction<&MediaPlayerHandler::play>,
                  SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", seekMethod, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", setPositionMethod, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", openUriMethod, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", getPlayerProperty, 0, kEmits),
    SD_BUS_WRITABLE_PROPERTY("LoopStatus", "s", getPlayerProperty, setLoopStatus, 0,
                             kEmits | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Rate", "d", getPlayerProperty, setRate, 0,
                             kEmits | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_WRITABLE_PROPERTY("Shuffle", "b", getPlayerProperty, setShuffle, 0,
                             kEmits | SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("Metadata", "a{sv}", getPlayerProperty, 0, kEmits),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", getPlayerProperty, setVolume, 0,
                             kEmits | SD_BUS_VTABLE_UNPRIVILEGED),
    // Not announced on change: clients follow it from the rate and Seeked.
    SD_BUS_PROPERTY("Position", "x", getPlayerProperty, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", getPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("MaximumRate", "d", getPlayerProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanGoNext", "b", getPlayerProperty, 0, kEmits),
    SD_BUS_PROPERTY("CanGoPrevious", "b", getPlayerProperty, 0, kEmits),
    SD_BUS_PROPERTY("CanPlay", "b", getPlayerProperty, 0, kEmits),
    SD_BUS_PROPERTY("CanPause", "b", getPlayerProperty, 0, kEmits),
    SD_BUS_PROPERTY("CanSeek", "b", getPlayerProperty, 0, kEmits),
    SD_BUS_PROPERTY("CanControl", "b", getTrue, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};

// The names of the Player properties that differ between two states.
std::vector<const char*> changedProperties(const MediaPlayerState& a, const MediaPlayerState& b) {
  // Position and the rates are never listed: publish announces only the properties compared here.
  std::vector<const char*> names;
  const auto add = [&names](bool differs, const char* name) {
    if (differs) names.push_back(name);
  };
  add(a.status != b.status, "PlaybackStatus");
  add(a.loop != b.loop, "LoopStatus");
  add(a.shuffle != b.shuffle, "Shuffle");
  add(a.volume != b.volume, "Volume");
  add(a.metadata != b.metadata, "Metadata");
  add(a.canGoNext != b.canGoNext, "CanGoNext");
  add(a.canGoPrevious != b.canGoPrevious, "CanGoPrevious");
  add(a.canPlay != b.canPlay, "CanPlay");
  add(a.canPause != b.canPause, "CanPause");
  add(a.canSeek != b.canSeek, "CanSeek");
  return names;
}

// Several copies of the player may run (one per program folder): a later one
// takes the bus name with an ".instance<pid>" suffix, so each stays reachable.
int nameRequested(sd_bus_message* reply, void* userdata, sd_bus_error*) {
  Connection& c = connectionOf(userdata);
  // Runs on the reply to a name request. A success, or a failure after the one fallback has been
  // tried, ends it here.
  if (!sd_bus_message_is_method_error(reply, nullptr) || c.triedInstanceName) return 0;
  c.triedInstanceName = true;
  // Frees the finished request's slot so nameSlot can hold the new one.
  c.nameSlot = sd_bus_slot_unref(c.nameSlot);
  // For example, a process with pid 4321 asks for "<busName>.instance4321". The result of this
  // second request is not checked.
  const std::string name = c.id.busName + ".instance" + std::to_string(getpid());
  sd_bus_request_name_async(c.bus, &c.nameSlot, name.c_str(), 0, nameRequested, &c);
  return 0;
}

}  // namespace

std::unique_ptr<MediaPlayerService> MediaPlayerService::connect(const MediaPlayerIdentity& id,
                                                                MediaPlayerHandler& handler,
                                                                std::function<void()> wake) {
  sd_bus* bus = nullptr;
  // Every early return below destroys connection, whose destructor releases the bus and any slots
  // already made.
  if (sd_bus_open_user(&bus) < 0) return nullptr;
  auto connection = std::make_unique<Connection>(bus, handler, id);
  Connection* c = connection.get();
  // With this off, a lost bus shows up as an error from sd_bus_process, and dispatch turns that
  // into close.
  sd_bus_set_exit_on_disconnect(bus, 0);
  if (sd_bus_add_object_vtable(bus, &c->rootSlot, kObjectPath, kRootInterface, kRootVtable, c) <
          0 ||
      sd_bus_add_object_vtable(bus, &c->playerSlot, kObjectPath, kPlayerInterface, kPlayerVtable,
                               c) < 0 ||
      sd_bus_request_name_async(bus, &c->nameSlot, id.busName.c_str(), 0, nameRequested, c) < 0)
    return nullptr;
  const int fd = sd_bus_get_fd(bus);
  if (fd < 0) return nullptr;
  // The watcher starts only once the objects are registered, so the first wake finds them in
  // place.
  c->watch = BusWatch::start(fd, std::move(wake));
  if (!c->watch) return nullptr;
  // The first arm is what lets the queued name request be written and its reply be noticed.
  c->rearm();
  return std::unique_ptr<MediaPlayerService>(new MediaPlayerService(std::move(connection)));
}

MediaPlayerService::MediaPlayerService(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

MediaPlayerService::~MediaPlayerService() = default;

bool MediaPlayerService::connected() const {
  return connection_->bus != nullptr;
}

// To be called on the owner thread after wake, since the watcher has disarmed itself.
void MediaPlayerService::dispatch() {
  Connection& c = *connection_;
  // At most 64 messages per call, so a flood of calls does not starve the owner's loop. r == 0
  // means sd-bus has nothing more to do now.
  for (int i = 0; c.bus && i < kMessagesPerDispatch; ++i) {
    const int r = sd_bus_process(c.bus, nullptr);
    if (r < 0) {
      c.close();  // the bus went away; the player goes on without it
      return;
    }
    if (r == 0) break;
  }
  c.rearm();
}

// Compares the handler's state with the last announced one and emits only the names that differ.
void MediaPlayerService::publish() {
  Connection& c = *connection_;
  if (!c.bus) return;
  const MediaPlayerState state = c.handler.mediaState();
  // An unchanged state sends nothing and does not rearm.
  if (c.published && *c.published == state) return;
  std::vector<const char*> names =
      c.published ? changedProperties(*c.published, state) : std::vector<const char*>{};
  c.published = state;
  // The first call only records the state, since no client has a value to update yet.
  if (names.empty()) return;  // the first state: nobody has read one yet
  names.push_back(nullptr);
  // sd-bus reads the current values of the listed properties through getPlayerProperty as it
  // builds the signal.
  if (sd_bus_emit_properties_changed_strv(c.bus, kObjectPath, kPlayerInterface,
                                          const_cast<char**>(names.data())) < 0) {
    c.close();
    return;
  }
  c.rearm();  // what did not fit into the socket goes when it can take it
}

// Announces a jump in position in microseconds, since Position itself emits no change notice.
void MediaPlayerService::seeked(int64_t positionUs) {
  Connection& c = *connection_;
  if (!c.bus) return;
  if (sd_bus_emit_signal(c.bus, kObjectPath, kPlayerInterface, "Seeked", "x", positionUs) < 0) {
    c.close();
    return;
  }
  c.rearm();
}

}  // namespace qv::platform
