// Decoder plug-ins: which libraries load, which plug-in opens a file, and runs
// through a real Player on the offline device, driven by the test plug-in
// (tests/plugins/test_plugin.c), whose settings and call log live in files.

#include "engine/plugin_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/player.h"
#include "engine/plugin_loader.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "platform/system/thread.h"
#include "plugins/test_plugin_pcm.h"
#include "support/fixtures.h"
#include "support/reference_gain.h"
#include "support/temp_folder.h"
#include "util/utf.h"

namespace qv::test {
namespace {

using engine::PlayerState;

// The defaults, two channels of 16-bit samples at 44100 Hz, are what `pluginPcm({}, ...)` and the
// test plug-in use when a track sets nothing else, so each default frame is 4 bytes.
struct TrackFormat {
  uint32_t channels = 2;
  uint32_t rate = 44100;
  uint32_t bits = 16;
};

// Builds the bytes the test plug-in should produce for frames first up to but not including last:
// channels interleaved within each frame, each sample written by the plug-in's own sample function
// from seed, frame and channel. For example, the default format from frame 0 to 13230 gives 13230
// * 2 * 2 = 52920 bytes.
std::vector<uint8_t> pluginPcm(const TrackFormat& f, uint64_t first, uint64_t last,
                               uint32_t seed = 0) {
  // Whole bytes per sample: 8, 16, 24 and 32 bits give 1, 2, 3 and 4.
  const uint32_t bytes = f.bits / 8;
  std::vector<uint8_t> out((last - first) * f.channels * bytes);
  uint8_t* at = out.data();
  for (uint64_t frame = first; frame < last; ++frame)
    for (uint32_t c = 0; c < f.channels; ++c, at += bytes)
      testPluginWriteSample(at, f.bits, seed, frame, c);
  return out;
}

// A file that cannot be opened reads as an empty string. That is how the log of a plug-in that was
// never initialised comes back empty.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const std::string& path, const std::string& text) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // plug-in or loader reads it.
  std::ofstream(path) << text;
}

// Copies of the test plug-in under chosen names in a fresh folder, each with
// its settings and call log, plus the track files they open; then a Player
// whose only source kind is the plug-ins of that folder.
class PluginRig {
 public:
  // settings: the copy's .cfg lines; its log is added.
  void addPlugin(const std::string& name, const std::string& settings = "") {
    // Every copy is the same test library. Only its name and its .cfg file set it apart, and the
    // .cfg file always ends with the path of that copy's own log.
    std::filesystem::copy_file(QV_TEST_PLUGIN, folder_.path() + name);
    // The newline before the log line keeps it separate even when the settings do not end in one.
    writeText(folder_.path() + name + ".cfg", settings + "\nlog=" + logPath(name) + "\n");
  }
  void addLibrary(const std::string& library, const std::string& name) {
    // Copies a library without a .cfg file, so no call log is kept for it.
    std::filesystem::copy_file(library, folder_.path() + name);
  }
  std::string addTrack(const std::string& name, const std::string& settings = "") {
    // The track starts with the test plug-in's header line, then its settings. Writing the same
    // name again truncates the file, which is why loops can reuse "t".
    writeText(folder_.path() + name, "QVTEST\n" + settings + "\n");
    return folder_.path() + name;
  }
  // The plug-in's calls in order; decode calls left out unless asked for.
  std::vector<std::string> log(const std::string& plugin, bool withDecodes = false) const {
    std::vector<std::string> lines;
    std::istringstream in(readText(logPath(plugin)));
    for (std::string line; std::getline(in, line);)
      if (withDecodes || line.rfind("decode", 0) != 0) lines.push_back(line);
    return lines;
  }

  // framesPerSecond paces the offline device. 44100 plays the default format in real time. A
  // clock, when given, holds the device to the frames it has been advanced by.
  void createPlayer(uint32_t framesPerSecond = 0,
                    std::shared_ptr<platform::OfflineAudioClock> clock = nullptr) {
    platform::OfflineAudioOptions audio;
    audio.framesPerSecond = framesPerSecond;
    audio.clock = std::move(clock);
    // Every block the device plays is appended here, in play order, so takePcm returns exactly
    // what a listener would have heard.
    audio.sink = [this](const platform::PcmFormat&, const uint8_t* data, uint32_t size) {
      std::lock_guard lock(pcmMutex_);
      pcm_.insert(pcm_.end(), data, data + size);
    };
    std::u16string folder = folder_.path16();
    // The only source is a PluginSource on the rig's folder. Its raw pointer is kept for
    // assertions, and it is valid only while the player holds the source.
    player = engine::Player::create({platform::makeOfflineAudioBackend(audio), [this, folder] {
                                       auto made = std::make_unique<engine::PluginSource>(folder);
                                       source = made.get();
                                       std::vector<std::unique_ptr<engine::Source>> sources;
                                       sources.push_back(std::move(made));
                                       return sources;
                                     }});
    // Posted player messages, such as state and song changes, are delivered to the rig's message
    // queue.
    player->setNotifyWindow(&messages);
  }

  bool open(const std::string& path) { return player->open(util::fromUtf8(path)); }

  // Plays to the end; the state messages of the run.
  std::vector<std::pair<int, int>> playToEnd() {
    // Discards anything posted earlier, so only the states of this run are returned.
    messages.take();
    // A refused play returns no states, which fails any comparison with a full run.
    if (!player->play()) return {};
    auto stopped = [](const platform::PostedMessage& m) {
      // A state change whose first value is 0 is the run's final report in both kEndedNormally and
      // kEndedWithFailure.
      return m.message == engine::MsgStateChanged && m.first == 0;
    };
    // If this times out, the result lacks the final report and the comparison made by the caller
    // fails.
    messages.waitFor(stopped, 10000);
    std::vector<std::pair<int, int>> states;
    for (const auto& m : messages.take())
      if (m.message == engine::MsgStateChanged)
        states.emplace_back(static_cast<int>(m.first), static_cast<int>(m.second));
    return states;
  }

  // Waits for the stopped report; the count of songs that became current.
  int waitForStop() {
    int songChanges = 0;
    bool stopped = false;
    // Waits at most 100 times 100 ms, about ten seconds, and takes every message as it comes,
    // counting song changes until the stop arrives.
    for (int i = 0; i < 100 && !stopped; ++i) {
      messages.waitFor([](const platform::PostedMessage&) { return true; }, 100);
      for (const auto& m : messages.take()) {
        if (m.message == engine::MsgSongChanged) ++songChanges;
        if (m.message == engine::MsgStateChanged && m.first == 0) stopped = true;
      }
    }
    // -1 marks a timeout, so it can never match an expected count of song changes.
    return stopped ? songChanges : -1;
  }

  std::vector<uint8_t> takePcm() {
    std::lock_guard lock(pcmMutex_);
    // Empties the buffer under the same lock the sink uses, so the next run starts from no bytes.
    return std::exchange(pcm_, {});
  }

  std::string path() const { return folder_.path(); }

  platform::MessageQueue messages;
  engine::PluginSource* source = nullptr;
  std::unique_ptr<engine::Player> player;

 private:
  std::string logPath(const std::string& plugin) const { return folder_.path() + plugin + ".log"; }
  TempFolder folder_;
  std::mutex pcmMutex_;  // the sink runs on the device's thread
  std::vector<uint8_t> pcm_;
};

using States = std::vector<std::pair<int, int>>;
// The run's three state reports in order. Only the second value of the last report differs between
// the two lists: 0 for a normal end, 1 for a failure.
const States kEndedNormally{{3, 0}, {1, 0}, {0, 0}};
const States kEndedWithFailure{{3, 0}, {1, 0}, {0, 1}};

// ---- The table and the loader ----

void nothing() {}

// A table that isAcceptableTable accepts: the expected version and type, and every one of the
// twenty function entries non-null. Each test copies it and then breaks one thing.
DecoderInterface completeTable() {
  DecoderInterface t{};
  t.version = DECODER_INTERFACE_VERSION;
  t.interfaceType = DECODER_INTERFACE_TYPE;
  t.reserved = 0xDEADBEEF;  // not examined
  // Entries that take no arguments all point to one empty function. Only non-null matters for
  // acceptance.
  t.init = t.deinit = t.unused1 = t.unused2 = t.unused3 = t.unused4 = t.unused5 = nothing;
  t.unused6 = t.unused7 = t.streamOpen = t.streamDecode = t.streamClose = nothing;
  t.capabilities = [] { return uint32_t{0}; };
  t.setEqualizer = [](const int32_t*) {};
  t.openFile = [](const char16_t*, PluginTrackInfo*) { return int32_t{0}; };
  t.seek = [](int32_t) { return int32_t{-1}; };
  t.start = [] { return int32_t{0}; };
  t.decode = [](OutputBlockHeader*) { return int32_t{-1}; };
  t.rewind = t.close = nothing;
  return t;
}

// Pins the binary layout plug-ins are built against. Version is at 0, type at 4 and reserved at 8,
// and the functions start at the next pointer-aligned offset. With 8-byte pointers that offset is
// 16, within 12 + 8.
TEST(PluginTable, ThreeDataWordsThenTwentyFunctionPointersInOrder) {
  EXPECT_EQ(offsetof(DecoderInterface, interfaceType), 4u);
  EXPECT_EQ(offsetof(DecoderInterface, reserved), 8u);
  const size_t first = offsetof(DecoderInterface, init);
  EXPECT_EQ(first % alignof(void (*)()), 0u);
  EXPECT_LE(first, 12u + alignof(void (*)()));
  // setEqualizer is entry 4, openFile is entry 9 and streamClose is entry 19, the last of twenty,
  // counting from init as 0.
  EXPECT_EQ(offsetof(DecoderInterface, setEqualizer) - first, 4 * sizeof(void (*)()));
  EXPECT_EQ(offsetof(DecoderInterface, openFile) - first, 9 * sizeof(void (*)()));
  EXPECT_EQ(offsetof(DecoderInterface, streamClose) - first, 19 * sizeof(void (*)()));
  // The block header holds a pointer, then length, then filled 4 bytes after length.
  EXPECT_EQ(offsetof(OutputBlockHeader, length), sizeof(void*));
  EXPECT_EQ(offsetof(OutputBlockHeader, filled), sizeof(void*) + 4);
  EXPECT_EQ(sizeof(PluginTrackInfo), 20u);
}

TEST(PluginTable, AcceptedOnlyWithVersionTypeAndEveryEntry) {
  DecoderInterface good = completeTable();
  EXPECT_TRUE(engine::isAcceptableTable(&good));
  EXPECT_FALSE(engine::isAcceptableTable(nullptr));
  // Each of these versions is rejected even though everything else in the table is as accepted.
  for (uint32_t version : {0x100u, 0x102u, 0u}) {
    DecoderInterface t = good;
    t.version = version;
    EXPECT_FALSE(engine::isAcceptableTable(&t)) << version;
  }
  for (uint32_t type : {1u, 3u, 0u}) {
    DecoderInterface t = good;
    t.interfaceType = type;
    EXPECT_FALSE(engine::isAcceptableTable(&t)) << type;
  }
  const size_t first = offsetof(DecoderInterface, init);
  // Clears one pointer-sized slot at a time. A null in any of the twenty slots rejects the table,
  // including the unused ones.
  for (size_t entry = 0; entry < 20; ++entry) {
    DecoderInterface t = good;
    std::memset(reinterpret_cast<char*>(&t) + first + entry * sizeof(DecoderUnusedEntry), 0,
                sizeof(DecoderUnusedEntry));
    EXPECT_FALSE(engine::isAcceptableTable(&t)) << "entry " << entry;
  }
}

// On Linux, /proc/self/maps lists every file mapped into the process, so a library's path appears
// there only while it is loaded.
bool isMapped(const std::string& path) {
  return readText("/proc/self/maps").find(path) != std::string::npos;
}

// An empty log shows init was never called. An unmapped path shows the library is not left loaded.
TEST(PluginLoader, LoadsAcceptableLibrariesInNameOrderAndUnloadsTheRest) {
  PluginRig rig;
  // Created out of name order; every rejected kind of library sits between.
  rig.addPlugin("m_second.so", "caps=9");
  rig.addPlugin("c_old_version.so", "version=0x100");
  rig.addPlugin("d_type_one.so", "type=1");
  rig.addPlugin("e_no_seek.so", "nullEntry=seek");
  rig.addPlugin("f_no_stream_close.so", "nullEntry=streamClose");
  rig.addPlugin("g_null_table.so", "nullTable=1");
  rig.addPlugin("a_first.so", "caps=5");
  // Not ending in .so, this copy is never loaded even though it is a working plug-in.
  rig.addPlugin("z_ignored.so.txt");
  // A real library that lacks the plug-in export: loaded or not, it must not stay mapped.
  std::filesystem::copy_file(QV_PROBE_LIBRARY, rig.path() + "h_no_export.so");
  writeText(rig.path() + "i_not_a_library.so", "text");
  std::filesystem::create_directory(rig.path() + "j_folder.so");

  engine::PluginList plugins = engine::loadPlugins(util::fromUtf8(rig.path()));
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins[0]->capabilities(), 5u);
  EXPECT_EQ(plugins[1]->capabilities(), 9u);
  // Loading calls init and then capabilities on each accepted plug-in, and nothing more.
  EXPECT_EQ(rig.log("a_first.so"), (std::vector<std::string>{"init", "capabilities"}));
  for (const char* rejected : {"c_old_version.so", "d_type_one.so", "e_no_seek.so",
                               "f_no_stream_close.so", "g_null_table.so", "z_ignored.so.txt"}) {
    EXPECT_TRUE(rig.log(rejected).empty()) << rejected;
    EXPECT_FALSE(isMapped(rig.path() + rejected)) << rejected;
  }
  EXPECT_FALSE(isMapped(rig.path() + "h_no_export.so"));
  EXPECT_TRUE(isMapped(rig.path() + "a_first.so"));

  // Unloading empties the list, calls deinit last on each plug-in, and unmaps its library.
  engine::unloadPlugins(plugins);
  EXPECT_TRUE(plugins.empty());
  EXPECT_EQ(rig.log("a_first.so").back(), "deinit");
  EXPECT_EQ(rig.log("m_second.so").back(), "deinit");
  EXPECT_FALSE(isMapped(rig.path() + "a_first.so"));
}

// Opening a pipe waits for a writer that never comes; it is passed over.
TEST(PluginLoader, APipeNamedLikeALibraryIsPassedOver) {
  PluginRig rig;
  rig.addPlugin("a_first.so", "caps=5");
  const std::string pipe = rig.path() + "b_pipe.so";
  // The FIFO sits between two good plug-ins, so passing it over must not stop the one after it
  // from loading.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  rig.addPlugin("c_third.so", "caps=9");

  const std::u16string folder = util::fromUtf8(rig.path());
  // Loading runs on its own thread so a blocked open shows up as a timeout instead of hanging the
  // test.
  std::future<engine::PluginList> loading =
      std::async(std::launch::async, [folder] { return engine::loadPlugins(folder); });
  if (loading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    ADD_FAILURE() << "loading the plug-ins blocked on the pipe";
    // A writer that closes at once lets the blocked open see the end of the file.
    while (loading.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      // A non-blocking open for writing fails while no reader has the FIFO open, so this is
      // retried every 10 ms until the blocked open has begun.
      const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
  }
  // Reached in both outcomes; after an unblocked open the same two plug-ins must still load.
  engine::PluginList plugins = loading.get();
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_EQ(plugins[0]->capabilities(), 5u);
  EXPECT_EQ(plugins[1]->capabilities(), 9u);
}

TEST(PluginLoader, MissingOrEmptyFolderLoadsNothing) {
  // An empty folder string and a folder that does not exist both give an empty list, not an error.
  EXPECT_TRUE(engine::loadPlugins(u"").empty());
  EXPECT_TRUE(engine::loadPlugins(u"/no/such/folder/").empty());
}

// ---- Opening ----

TEST(PluginSource, TheFirstPluginThatOpensFilesAndAcceptsWins) {
  PluginRig rig;
  // With caps=8 this plug-in is never asked to open: its log stops at capabilities.
  rig.addPlugin("a_no_files.so", "caps=8");
  rig.addPlugin("b_first.so");
  rig.addPlugin("c_second.so");
  rig.createPlayer();
  ASSERT_EQ(rig.source->pluginCount(), 3u);

  ASSERT_TRUE(rig.open(rig.addTrack("song")));
  EXPECT_EQ(rig.player->kind(), engine::SourceKind::Plugin);
  // The index counts in name order from 0, so 1 is b_first, the first plug-in that was asked and
  // accepted.
  EXPECT_EQ(rig.source->currentPlugin(), 1);
  EXPECT_EQ(rig.source->bitsPerSample(), 16u);
  EXPECT_EQ(rig.log("a_no_files.so"), (std::vector<std::string>{"init", "capabilities"}));
  EXPECT_EQ(rig.log("b_first.so").back(), "open");
  // c_second is never asked once b_first has accepted.
  EXPECT_EQ(rig.log("c_second.so").back(), "capabilities");

  // Declined by all: open fails and no plug-in is current.
  ASSERT_FALSE(rig.open(rig.addTrack("declined", "accept=0")));
  // After a failed open, no plug-in is current and the bits per sample read 0, whichever track was
  // open before.
  EXPECT_EQ(rig.source->currentPlugin(), -1);
  EXPECT_EQ(rig.source->bitsPerSample(), 0u);
  EXPECT_EQ(rig.log("c_second.so").back(), "open declined");
}

TEST(PluginSource, TrackInfoGivesTheStreamInfoAndLength) {
  struct Case {
    std::string settings;
    int32_t channels, rate, bitrate;
    uint32_t totalSamples;
    int32_t durationMs;
  };
  // Total samples follow rate times duration: 44100 * 2500 / 1000 = 110250 and 8000 * 1500 / 1000
  // = 12000. A zero or negative duration gives 0 samples and 0 ms, a negative bitrate reads as 0,
  // and unset channels default to 2.
  const Case cases[] = {
      {"rate=44100\ndurationMs=2500\nbitrate=320", 2, 44100, 320, 110250, 2500},
      {"channels=1\nrate=8000\ndurationMs=1500\nbits=8", 1, 8000, 0, 12000, 1500},
      {"channels=6\nrate=48000\ndurationMs=0\nbits=24", 6, 48000, 0, 0, 0},
      {"rate=22050\ndurationMs=-5\nbitrate=-1", 2, 22050, 0, 0, 0},
  };
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.open(rig.addTrack("t", c.settings))) << c.settings;
    engine::StreamInfo expected;
    expected.channels = c.channels;
    expected.sampleRate = c.rate;
    expected.bitrate = c.bitrate;
    EXPECT_EQ(rig.player->streamInfo(), expected) << c.settings;
    EXPECT_EQ(rig.player->totalSamples(), c.totalSamples) << c.settings;
    EXPECT_EQ(rig.player->duration(), c.durationMs) << c.settings;
  }
}

TEST(PluginSource, FormatsNoDeviceCanTakeAreClosedAndDeclined) {
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  // Each format is opened by the plug-in and then rejected, so the player must close the file
  // again before reporting failure.
  for (const char* settings : {"bits=12", "bits=0", "channels=0", "channels=9", "rate=0"}) {
    EXPECT_FALSE(rig.open(rig.addTrack("t", settings))) << settings;
    auto log = rig.log("p.so");
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"open", "close"}))
        << settings;
  }
}

// ---- Runs ----

TEST(PluginSource, PlaysTheExactPcmOfEveryWidth) {
  const TrackFormat formats[] = {{1, 22050, 8},  {2, 44100, 8},  {2, 44100, 16},
                                 {1, 48000, 16}, {2, 48000, 24}, {1, 44100, 32}};
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  for (const TrackFormat& f : formats) {
    // Frames run to 30001 and seed 3 chooses a sample pattern other than the default, at each
    // width from 8 to 32 bits.
    std::string settings = "channels=" + std::to_string(f.channels) +
                           "\nrate=" + std::to_string(f.rate) + "\nbits=" + std::to_string(f.bits) +
                           "\nframes=30001\nseed=3";
    ASSERT_TRUE(rig.open(rig.addTrack("t", settings))) << settings;
    EXPECT_EQ(rig.playToEnd(), kEndedNormally) << settings;
    EXPECT_EQ(rig.takePcm(), pluginPcm(f, 0, 30001, 3)) << settings;
  }
}

TEST(PluginSource, AnEmptyDecodeQueuesNothingAndIsCalledAgain) {
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  ASSERT_TRUE(rig.open(rig.addTrack("t", "frames=20000\nemptyDecodes=3\nframesPerDecode=1000")));
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);
  EXPECT_EQ(rig.takePcm(), pluginPcm({}, 0, 20000));
  auto decodes = rig.log("p.so", true);
  // Once the four lines before decoding are removed, 20000 frames at 1000 frames per decode give
  // twenty filled decodes (4000 bytes each) after three empty ones. That puts the last, flagged 1,
  // at index 22, and the rewind right after it.
  decodes.erase(decodes.begin(), decodes.begin() + 4);  // init, capabilities, open, start
  ASSERT_GE(decodes.size(), 24u);
  EXPECT_EQ(std::vector<std::string>(decodes.begin(), decodes.begin() + 4),
            (std::vector<std::string>{"decode 0 0", "decode 0 0", "decode 0 0", "decode 4000 0"}));
  EXPECT_EQ(decodes[22], "decode 4000 1");
  EXPECT_EQ(decodes[23], "rewind");
}

TEST(PluginSource, FailuresEndTheRunWithTheFailureFlag) {
  struct Case {
    const char* settings;
    size_t bytesPlayedAtMost;  // blocks queued before a failing decode may play
    bool decodes;
  };
  const Case cases[] = {
      {"startFails=1", 0, false}, {"failAtDecode=3", 2 * 16384, true}, {"overfill=1", 0, true}};
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  for (const Case& c : cases) {
    ASSERT_TRUE(rig.open(rig.addTrack("t", std::string("frames=100000\n") + c.settings)));
    EXPECT_EQ(rig.playToEnd(), kEndedWithFailure) << c.settings;
    EXPECT_LE(rig.takePcm().size(), c.bytesPlayedAtMost) << c.settings;
    auto log = rig.log("p.so", true);
    // The base of a reverse iterator points one past the element it found, so the search below
    // covers only the lines after the last start. With no start at all, it covers the whole log.
    auto start = std::find(log.rbegin(), log.rend(), "start").base();
    bool decoded = std::any_of(
        start, log.end(), [](const std::string& line) { return line.rfind("decode", 0) == 0; });
    EXPECT_EQ(decoded, c.decodes) << c.settings;
    EXPECT_EQ(log.back(), "rewind") << c.settings;
  }
}

// ---- Seeking ----

TEST(PluginSource, SeekPlaysFromWhereThePluginLanded) {
  PluginRig rig;
  // With 100 ms seek granules the plug-in lands at 1200 for a request of 1234. The log records
  // both values.
  rig.addPlugin("p.so", "seekGranuleMs=100");
  rig.createPlayer();
  ASSERT_TRUE(rig.open(rig.addTrack("t", "durationMs=2000")));
  ASSERT_TRUE(rig.player->seek(1234));
  EXPECT_EQ(rig.log("p.so").back(), "seek 1234 1200");
  // The position reports where the plug-in landed, not what was asked for.
  EXPECT_EQ(rig.player->position(), 1200);
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);
  // Playback continues from 1200 ms to 2000 ms: frames 1200 * 44.1 = 52920 up to 2000 * 44.1 =
  // 88200.
  EXPECT_EQ(rig.takePcm(), pluginPcm({}, 52920, 88200));
}

TEST(PluginSource, RefusedSeeksLeaveThePositionAlone) {
  struct Case {
    const char* pluginSettings;
    const char* trackSettings;
    const char* lastCall;
  };
  // With caps=1 the player refuses the seek itself, so the plug-in's last call stays open. With
  // seekFails the plug-in is asked and answers -1.
  const Case cases[] = {{"caps=1", "", "open"},  // no CapSeeks: never asked
                        {"", "seekFails=1", "seek 500 -1"}};
  for (const Case& c : cases) {
    PluginRig rig;
    rig.addPlugin("p.so", c.pluginSettings);
    rig.createPlayer();
    ASSERT_TRUE(rig.open(rig.addTrack("t", std::string("frames=10000\n") + c.trackSettings)));
    EXPECT_FALSE(rig.player->seek(500)) << c.pluginSettings << c.trackSettings;
    EXPECT_EQ(rig.log("p.so").back(), c.lastCall);
    // A refused seek leaves the run starting at frame 0, so the whole 10000 frames play.
    EXPECT_EQ(rig.playToEnd(), kEndedNormally);
    EXPECT_EQ(rig.takePcm(), pluginPcm({}, 0, 10000));
  }
}

// ---- The equalizer ----

TEST(PluginSource, EqualizerReachesEveryPluginThatAppliesIt) {
  PluginRig rig;
  rig.addPlugin("a_own.so", "caps=5");
  rig.addPlugin("b_plain.so", "caps=9");
  rig.addPlugin("c_own_no_files.so", "caps=4");
  rig.createPlayer();
  // Settings are enabled, preamp, then ten bands. They are logged in that order as one
  // comma-separated eq line.
  engine::EqualizerSettings first{1, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 63}};
  engine::EqualizerSettings second{0, 31, {31, 31, 31, 31, 31, 31, 31, 31, 31, 31}};
  // Set before any file is open, it still reaches c_own_no_files, a plug-in that never opens
  // files.
  rig.player->setEqualizer(first);
  ASSERT_TRUE(rig.open(rig.addTrack("t", "frames=1000")));
  rig.player->setEqualizer(second);
  const std::vector<std::string> expected{"eq 1,10,0,1,2,3,4,5,6,7,8,63",
                                          "eq 0,31,31,31,31,31,31,31,31,31,31,31"};
  for (const char* own : {"a_own.so", "c_own_no_files.so"}) {
    std::vector<std::string> eq;
    for (const auto& line : rig.log(own))
      if (line.rfind("eq", 0) == 0) eq.push_back(line);
    EXPECT_EQ(eq, expected) << own;
  }
  // b_plain, without the own-equalizer capability, is never sent the equalizer.
  for (const auto& line : rig.log("b_plain.so")) {
    EXPECT_NE(line.rfind("eq", 0), 0u) << line;
  }
}

TEST(PluginSource, PreampScalesOnlyPluginsThatLeaveTheEqualizerToThePlayer) {
  struct Case {
    uint32_t caps;
    TrackFormat format;
    bool scaled;
  };
  // Every width is covered with and without CapOwnEqualizer. Only the cases without it expect the
  // player to scale the samples.
  const Case cases[] = {
      {CapOpensFiles, {2, 44100, 16}, true},
      {CapOpensFiles, {1, 22050, 8}, true},
      {CapOpensFiles | CapOwnEqualizer, {2, 44100, 16}, false},
      {CapOpensFiles | CapOwnEqualizer, {1, 22050, 8}, false},
      {CapOpensFiles, {2, 44100, 24}, true},
      {CapOpensFiles, {1, 48000, 32}, true},
      {CapOpensFiles | CapOwnEqualizer, {2, 44100, 24}, false},
  };
  const int32_t preampPosition = 0;  // +20 dB: saturates much of the pattern
  for (const Case& c : cases) {
    PluginRig rig;
    rig.addPlugin("p.so", "caps=" + std::to_string(c.caps));
    rig.createPlayer();
    rig.player->setEqualizer({1, preampPosition, {}});
    std::string settings = "channels=" + std::to_string(c.format.channels) +
                           "\nrate=" + std::to_string(c.format.rate) +
                           "\nbits=" + std::to_string(c.format.bits) + "\nframes=9000";
    ASSERT_TRUE(rig.open(rig.addTrack("t", settings)));
    EXPECT_EQ(rig.playToEnd(), kEndedNormally);
    auto expected = pluginPcm(c.format, 0, 9000);
    // The expected bytes for the scaled cases are the plug-in's pattern passed through
    // referenceGain at 2560 and the track's bit width.
    if (c.scaled) referenceGain(expected, c.format.bits, 2560);
    EXPECT_EQ(rig.takePcm(), expected) << "caps " << c.caps << ", " << c.format.bits << " bits";
  }
}

// ---- Our FLAC plug-in in the Player ----

std::vector<uint8_t> fixtureBytes(const std::string& name) {
  // Binary mode keeps the raw PCM bytes of the fixture unchanged.
  std::ifstream in(fixturePath(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FlacPluginInThePlayer, RewindsAfterEachRunAndSeeksFromAnywhere) {
  PluginRig rig;
  rig.addLibrary(QV_FLAC_PLUGIN, "flac.so");
  rig.createPlayer();
  const auto reference = fixtureBytes("flac_16bit_stereo_44k.raw");
  ASSERT_TRUE(rig.open(fixturePath("flac_16bit_stereo_44k.flac")));
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);
  // The second run matching the reference from its first byte shows the plug-in was rewound when
  // the first run ended.
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);  // from the start again: rewound at the end
  auto twice = reference;
  twice.insert(twice.end(), reference.begin(), reference.end());
  EXPECT_EQ(rig.takePcm(), twice);

  ASSERT_TRUE(rig.player->seek(300));
  // Seeking backwards after a forward seek must work as well.
  ASSERT_TRUE(rig.player->seek(100));  // and back
  EXPECT_EQ(rig.player->position(), 100);
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);
  // 100 ms of 16-bit stereo at 44100 Hz is 4410 frames of 4 bytes, so the run plays the reference
  // from byte 17640.
  EXPECT_EQ(rig.takePcm(), std::vector<uint8_t>(reference.begin() + 4410 * 4, reference.end()));
  EXPECT_FALSE(rig.player->seek(500));  // the end is no place to seek to

  // The FLAC plug-in declines both of these files, so opening fails.
  ASSERT_FALSE(rig.open(fixturePath("mp3_mono_44k.mp3")));
  ASSERT_FALSE(rig.open(fixturePath("ogg_flac_8k.oga")));
}

// ---- Two files of one plug-in without a gap ----

std::vector<uint8_t> joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  // Takes the first vector by value and appends the second, leaving the caller's vectors
  // untouched.
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// The plug-in's file calls: it never holds two files, so the first gives its
// file up once its data has ended, before the second opens.
std::vector<std::string> fileCalls(const std::vector<std::string>& log) {
  std::vector<std::string> calls;
  // Drops the calls made by loading and unloading, leaving the calls that act on files.
  for (const auto& line : log)
    if (line != "init" && line != "capabilities" && line != "deinit") calls.push_back(line);
  return calls;
}

TEST(PluginSource, TwoFilesOfOnePluginFollowInOneRun) {
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  // The first track is 300 ms, 13230 frames, and the second 200 ms, 8820 frames, with distinct
  // seeds so their PCM differs.
  ASSERT_TRUE(rig.open(rig.addTrack("a", "durationMs=300\nseed=1")));
  rig.player->armNext(util::fromUtf8(rig.addTrack("b", "durationMs=200\nseed=2")));
  ASSERT_TRUE(rig.player->play());
  // Exactly one song change within the single run shows the second file followed the first in that
  // run.
  EXPECT_EQ(rig.waitForStop(), 1);
  EXPECT_EQ(rig.player->duration(), 200);  // the second is the song now
  EXPECT_EQ(rig.takePcm(), joined(pluginPcm({}, 0, 13230, 1), pluginPcm({}, 0, 8820, 2)));
  // The first file is closed before the second opens, and only the last file of the run is
  // rewound.
  EXPECT_EQ(fileCalls(rig.log("p.so")),
            (std::vector<std::string>{"open", "start", "close", "open", "start", "rewind"}));
}

// The device is held at the first song's last 100 ms while the second already
// follows it in the queue. A seek there takes the first file back where it was
// sought to; a stop, then play, takes it back at its start; either way the
// second follows it again at its end, in the same run.
TEST(PluginSource, ASeekOrStopBeforeTheSecondFileIsHeardTakesTheFirstBack) {
  struct Case {
    bool stop;          // else a seek to 200 ms
    uint32_t resumeAt;  // the first song's frame that plays next
    std::vector<std::string> fileCalls;
  };
  // Seeking to 200 ms resumes the first song at frame 200 * 44.1 = 8820. The second file is
  // closed, the first reopened and sought, then the second is reopened once the first has ended.
  const Case cases[] = {{false,
                         8820,
                         {"open", "start", "close", "open", "start", "close", "open",
                          "seek 200 200", "start", "close", "open", "start", "rewind"}},
                        {true,
                         0,
                         {"open", "start", "close", "open", "start", "close", "open", "start",
                          "close", "open", "start", "rewind"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop ? "stop" : "seek");
    PluginRig rig;
    rig.addPlugin("p.so");
    auto clock = std::make_shared<platform::OfflineAudioClock>();
    rig.createPlayer(0, clock);
    ASSERT_TRUE(rig.open(rig.addTrack("a", "durationMs=1000\nseed=1")));
    rig.player->armNext(util::fromUtf8(rig.addTrack("b", "durationMs=500\nseed=2")));
    ASSERT_TRUE(rig.player->play());
    auto secondOpened = [&] {
      auto log = rig.log("p.so");
      return std::count(log.begin(), log.end(), "open") == 2;
    };
    // 900 ms of the 1000 ms song is 39690 frames. The device may play only that many, so it stops
    // 100 ms short of the end.
    clock->advance(39690);  // 900 ms
    // Polls for up to about five seconds until the device has used up the clock's allowance and
    // the second file is open, meaning it already follows in the queue.
    for (int i = 0; i < 5000 && (!secondOpened() || clock->played() < 39690); ++i)
      platform::sleepMs(1);
    ASSERT_TRUE(secondOpened());
    ASSERT_EQ(clock->played(), 39690u);
    ASSERT_EQ(rig.player->position(), 900);

    if (c.stop) {
      rig.player->stop();
      // Drops the stop report of the run that was stopped, so waitForStop sees only the new run's
      // messages.
      rig.messages.take();  // that run's stop
      ASSERT_TRUE(rig.player->play());
    } else {
      ASSERT_TRUE(rig.player->seek(200));
    }
    // The frame is divided by 44, so 8820 gives 200 and 0 gives 0.
    EXPECT_EQ(rig.player->position(), static_cast<int32_t>(c.resumeAt / 44));
    // Ten seconds of frames is far more than both songs need, so the run can reach its end.
    clock->advance(44100 * 10);
    EXPECT_EQ(rig.waitForStop(), 1);
    const std::vector<uint8_t> first = pluginPcm({}, 0, 44100, 1);
    // After the seek or restart the device hears the first song from resumeAt to its end, then all
    // 22050 frames of the 500 ms second song.
    const std::vector<uint8_t> tail =
        joined(pluginPcm({}, c.resumeAt, 44100, 1), pluginPcm({}, 0, 22050, 2));
    const std::vector<uint8_t> pcm = rig.takePcm();
    ASSERT_GT(pcm.size(), tail.size());
    // Any bytes before that tail were heard from the first song before the seek or stop. They
    // cannot exceed the 39690 frames the clock allowed.
    const size_t heard = pcm.size() - tail.size();  // of the first song, before the seek
    EXPECT_LE(heard, size_t{39690} * 4);
    EXPECT_TRUE(
        std::equal(pcm.begin(), pcm.begin() + static_cast<ptrdiff_t>(heard), first.begin()));
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), pcm.begin() + static_cast<ptrdiff_t>(heard)));
    EXPECT_EQ(fileCalls(rig.log("p.so")), c.fileCalls);
  }
}

// An outside author's plug-in, with its table written out entry by entry and
// with it filled by name over the header's defaults: both load and play half
// a second of a 500 Hz square wave, mono, 16-bit, 8000 Hz.
TEST(PluginSource, TablesWrittenOutOrFilledByNameBothLoadAndPlay) {
  // 4000 samples are half a second at 8000 Hz. The sign flips every 8 samples, a 16-sample period,
  // which makes 500 Hz.
  std::vector<uint8_t> square;
  for (int i = 0; i < 4000; ++i) {
    const int16_t s = (i / 8) % 2 ? -8000 : 8000;
    // Each 16-bit sample is stored low byte first.
    square.push_back(static_cast<uint8_t>(s & 0xFF));
    square.push_back(static_cast<uint8_t>((s >> 8) & 0xFF));
  }
  for (const char* library : {QV_SQUARE_PLUGIN, QV_SQUARE_NAMED_PLUGIN}) {
    SCOPED_TRACE(library);
    PluginRig rig;
    rig.addLibrary(library, "square.so");
    rig.createPlayer();
    ASSERT_EQ(rig.source->pluginCount(), 1u);
    // The track file holds only the text the square-wave plug-in accepts.
    const std::string track = rig.path() + "tone.sq";
    writeText(track, "SQUARE");
    ASSERT_TRUE(rig.open(track));
    EXPECT_EQ(rig.player->duration(), 500);
    EXPECT_EQ(rig.playToEnd(), kEndedNormally);
    EXPECT_EQ(rig.takePcm(), square);
  }
}

// ---- Order of calls and concurrency ----

TEST(PluginSource, CallsComeInTheOrderOfTheInterface) {
  PluginRig rig;
  rig.addPlugin("p.so");
  rig.createPlayer();
  ASSERT_TRUE(rig.open(rig.addTrack("t", "frames=5000")));
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);
  EXPECT_EQ(rig.playToEnd(), kEndedNormally);
  // Two full runs of 5000 frames at 4 bytes each: 40000 bytes.
  EXPECT_EQ(rig.takePcm().size(), 2 * 5000 * 4u);
  rig.player->close();
  // Destroying the player releases its source. The log then has to end with the plug-in's deinit.
  rig.player.reset();
  EXPECT_EQ(rig.log("p.so"),
            (std::vector<std::string>{"init", "capabilities", "open", "start", "rewind", "start",
                                      "rewind", "seek 0 0", "close", "deinit"}));
}

TEST(PluginSource, ASeekWhileDrainingStartsThePluginAgainWhereItLanded) {
  PluginRig rig;
  rig.addPlugin("p.so");
  // The device plays in real time, so the plug-in finishes decoding well before the run has been
  // heard.
  rig.createPlayer(44100);  // real time: the whole track is queued long before it has played
  ASSERT_TRUE(rig.open(rig.addTrack("t", "durationMs=500")));
  ASSERT_TRUE(rig.player->play());
  auto ended = [&] {
    auto log = rig.log("p.so", true);
    // 22050 frames are five blocks of 4096 frames followed by 1570, that is 6280 bytes, flagged as
    // the end.
    return std::find(log.begin(), log.end(), "decode 6280 1") != log.end();  // the last 1570 frames
  };
  for (int i = 0; i < 2000 && !ended(); ++i) platform::sleepMs(1);
  ASSERT_TRUE(ended());
  ASSERT_TRUE(rig.player->seek(100));
  ASSERT_TRUE(rig.messages.waitFor(
      [](const platform::PostedMessage& m) {
        return m.message == engine::MsgStateChanged && m.first == 0;
      },
      10000));
  auto log = rig.log("p.so", true);
  auto seek = std::find(log.begin(), log.end(), "seek 100 100");
  ASSERT_NE(seek, log.end());
  // Seeking while the queue drains must start the plug-in again straight after the seek, instead
  // of letting the run end.
  EXPECT_EQ(*(seek + 1), "start");
  EXPECT_EQ(log.back(), "rewind");
  auto pcm = rig.takePcm();
  // The run ends with frames 100 ms (4410) up to 22050, so the last bytes heard must be exactly
  // these.
  auto tail = pluginPcm({}, 4410, 22050);
  ASSERT_GE(pcm.size(), tail.size());
  EXPECT_TRUE(
      std::equal(tail.begin(), tail.end(), pcm.end() - static_cast<ptrdiff_t>(tail.size())));
}

TEST(PluginSource, SeeksStopsAndEqualizerDuringPlaybackNeverOverlapACall) {
  PluginRig rig;
  rig.addPlugin("p.so", "caps=13");
  // Eight times real time: ten seconds of audio play in 10 / 8 = 1.25 s, while the UI acts every
  // 15 ms.
  rig.createPlayer(44100 * 8);  // ten seconds play in about 1.3 s
  ASSERT_TRUE(rig.open(rig.addTrack("t", "durationMs=10000\nframesPerDecode=700")));
  // Three rounds, each of eight seek and equalizer changes while playing, then a stop. A final
  // play is closed after 20 ms, so close too lands during a run.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(rig.player->play());
    for (int i = 0; i < 8; ++i) {
      platform::sleepMs(15);
      rig.player->seek(1000 * i + 300 * round);
      rig.player->setEqualizer({1, i, {}});
    }
    rig.player->stop();
  }
  ASSERT_TRUE(rig.player->play());
  platform::sleepMs(20);
  rig.player->close();
  // The test plug-in writes an "overlap" line to its log. Finding none is how this test shows that
  // no two calls overlapped.
  for (const auto& line : rig.log("p.so")) EXPECT_NE(line, "overlap");
  for (const auto& m : rig.messages.take()) {
    if (m.message == engine::MsgStateChanged) {
      // The second value of a state report is the run's end reason. None of the runs may have
      // ended as Failed.
      EXPECT_NE(m.second, static_cast<intptr_t>(engine::RunEnd::Failed)) << "no run failed";
    }
  }
}

}  // namespace
}  // namespace qv::test
