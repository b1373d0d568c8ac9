// The Player through a real sound server: a private PulseAudio server of the
// test's own, with a null sink whose monitor is recorded. The tests fail, not
// skip, when the server cannot be started.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "sound_server/pulse_server.h"
#include "sources/standard_sources.h"
#include "support/temp_folder.h"
#include "support/tool_run.h"
#include "util/utf.h"

extern char** environ;

namespace qv::test {
namespace {

bool isStopped(const platform::PostedMessage& m) {
  return m.message == engine::MsgStateChanged && m.first == 0;
}

std::unique_ptr<engine::Player> pulsePlayer(const PulseServer& server,
                                            platform::MessageQueue& messages) {
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSE_SERVER", server.address().c_str(), 1);
  auto player =
      engine::Player::create({platform::makeSdlAudioBackend(), sources::makeStandardSources({})});
  player->setNotifyWindow(&messages);
  return player;
}

// Two threads busy at normal priority beside the player, as a loaded machine.
class BusyThreads {
 public:
  BusyThreads() {
    for (auto& t : threads_)
      t = std::thread([this] {
        volatile uint64_t n = 0;
        while (!stop_.load(std::memory_order_relaxed)) n = n + 1;
      });
  }
  ~BusyThreads() {
    stop_ = true;
    for (auto& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread threads_[2];
};

// The decode tool's PCM of song, its WAV header dropped; empty when it fails.
std::vector<uint8_t> decodedPcm(const std::string& folder, const std::string& song) {
  if (runProgram("quorvane-decode", song + " " + folder + "reference.wav").exitCode != 0) return {};
  const std::vector<uint8_t> wav = readFileBytes(folder + "reference.wav");
  if (wav.size() <= 44) return {};
  return {wav.begin() + 44, wav.end()};
}

TEST(PulsePlayback, TwentySecondsFromTheSinkMonitorEqualTheDecodeToolsPcmUnderLoad) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 23);
  ASSERT_FALSE(song.empty());
  const std::vector<uint8_t> reference = decodedPcm(folder.path(), song);
  ASSERT_FALSE(reference.empty());

  PulseServer server(folder.path());
  ASSERT_TRUE(server.ready());
  platform::MessageQueue messages;
  auto player = pulsePlayer(server, messages);
  auto recorder = server.record(folder.path() + "monitor.raw");
  ASSERT_TRUE(recorder->started());
  ASSERT_TRUE(recordingStarted(folder.path() + "monitor.raw"));
  std::this_thread::sleep_for(
      std::chrono::milliseconds(300));  // and a moment more for a new server
  {
    BusyThreads load;
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(messages.waitFor(isStopped, 40000));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  recorder->end(SIGINT);
  player.reset();
  auto taken = messages.take();
  EXPECT_EQ(std::find_if(taken.begin(), taken.end(), isStopped)->second,
            static_cast<intptr_t>(engine::RunEnd::DataEnded));

  const std::vector<uint8_t> heard = readFileBytes(folder.path() + "monitor.raw");
  const size_t from = firstSound(reference), at = firstSound(heard);
  const size_t length = size_t{20} * kRate * kFrameBytes;
  ASSERT_GE(reference.size(), from + length);
  ASSERT_GE(heard.size(), at + length) << "the recording is short";
  const auto first = std::mismatch(reference.begin() + static_cast<ptrdiff_t>(from),
                                   reference.begin() + static_cast<ptrdiff_t>(from + length),
                                   heard.begin() + static_cast<ptrdiff_t>(at));
  EXPECT_EQ(first.first, reference.begin() + static_cast<ptrdiff_t>(from + length))
      << "differs from frame "
      << (first.first - reference.begin() - static_cast<ptrdiff_t>(from)) / kFrameBytes;
}

// Where the frames of heard from frame at (count of them) lie in reference,
// in frames; none when nowhere.
std::optional<size_t> findInReference(const std::vector<uint8_t>& reference,
                                      const std::vector<uint8_t>& heard, size_t at, size_t count) {
  const size_t bytes = count * kFrameBytes;
  if ((at + count) * kFrameBytes > heard.size() || bytes > reference.size()) return std::nullopt;
  const uint8_t* wanted = heard.data() + at * kFrameBytes;
  for (size_t f = 0; (f + count) * kFrameBytes <= reference.size(); ++f)
    if (std::memcmp(reference.data() + f * kFrameBytes, wanted, bytes) == 0) return f;
  return std::nullopt;
}

// The first frame of heard from at on that no longer follows reference from
// from on: where the sound left the song's order.
size_t endOfRun(const std::vector<uint8_t>& reference, const std::vector<uint8_t>& heard, size_t at,
                size_t from) {
  while ((at + 1) * kFrameBytes <= heard.size() && (from + 1) * kFrameBytes <= reference.size() &&
         std::memcmp(heard.data() + at * kFrameBytes, reference.data() + from * kFrameBytes,
                     kFrameBytes) == 0) {
    ++at;
    ++from;
  }
  return at;
}

double framesToMs(size_t frames) {
  return frames * 1000.0 / kRate;
}

// Where each step of heard lies in reference: (frame in heard, frame in the
// song), for the steps whose window of frames is found there; silence and
// stretches a busy moment of the recorder mangled are left out.
std::vector<std::pair<size_t, size_t>> placesInSong(const std::vector<uint8_t>& reference,
                                                    const std::vector<uint8_t>& heard,
                                                    size_t window, size_t step) {
  std::vector<std::pair<size_t, size_t>> places;
  for (size_t at = 0; (at + window) * kFrameBytes <= heard.size(); at += step)
    if (const std::optional<size_t> f = findInReference(reference, heard, at, window))
      places.emplace_back(at, *f);
  return places;
}

// Pause and seek answer within SDL's buffer (about 100 ms) plus the server's
// share of it, through the real server: after the call no more than 150 ms
// of the song is heard before the silence or the new place.
TEST(PulsePlayback, PauseAndSeekAreHeardWithinAboutTheBuffer) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 8);
  ASSERT_FALSE(song.empty());
  const std::vector<uint8_t> reference = decodedPcm(folder.path(), song);
  ASSERT_FALSE(reference.empty());
  constexpr size_t kWindow = 256;  // frames matched to find a place in the song
  constexpr size_t kStep = 441;    // 10 ms
  constexpr int32_t kSeekTo = 6000;

  PulseServer server(folder.path());
  ASSERT_TRUE(server.ready());
  platform::MessageQueue messages;
  auto player = pulsePlayer(server, messages);
  for (const bool seeking : {false, true}) {
    SCOPED_TRACE(seeking ? "seek" : "pause");
    const std::string file = folder.path() + (seeking ? "seek.raw" : "pause.raw");
    auto recorder = server.record(file);
    ASSERT_TRUE(recorder->started());
    ASSERT_TRUE(recordingStarted(file));
    std::this_thread::sleep_for(
        std::chrono::milliseconds(300));  // and a moment more for a new server
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (player->position() < 2000 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const int32_t asked = player->position();  // heard when the call is made
    ASSERT_GE(asked, 2000);
    if (seeking)
      ASSERT_TRUE(player->seek(kSeekTo));
    else
      player->pause();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    recorder->end(SIGINT);
    player->close();
    messages.take();

    const std::vector<uint8_t> heard = readFileBytes(file);
    const auto places = placesInSong(reference, heard, kWindow, kStep);
    // The last step before the new place (or the silence), followed to where
    // the sound leaves the song's order.
    auto after = std::find_if(places.begin(), places.end(),
                              [&](const auto& p) { return framesToMs(p.second) >= kSeekTo - 500; });
    ASSERT_NE(after, places.begin()) << "nothing of the song was heard before the call";
    const auto before = std::prev(after);
    const size_t left = endOfRun(reference, heard, before->first, before->second);
    const double leftAtMs = framesToMs(before->second + (left - before->first));
    std::printf("[ measure  ] %s asked at %d ms of the song, the old place heard to %.1f ms\n",
                seeking ? "seek" : "pause", asked, leftAtMs);
    EXPECT_GE(leftAtMs - asked, 0.0);
    EXPECT_LE(leftAtMs - asked, 150.0);
    const std::vector<uint8_t> rest(heard.begin() + static_cast<ptrdiff_t>(left * kFrameBytes),
                                    heard.end());
    if (!seeking) {
      EXPECT_EQ(firstSound(rest), rest.size()) << "sound after the pause";
      continue;
    }
    // Then at once the song at its new place.
    ASSERT_NE(after, places.end()) << "the new place was never heard";
    const size_t next = left + firstSound(rest) / kFrameBytes;
    EXPECT_LE(framesToMs(next - left), 20.0) << "a gap before the new place";
    ASSERT_GE(after->first, next);
    const double newPlaceMs = framesToMs(after->second - (after->first - next));
    std::printf("[ measure  ] the sound went on at %.1f ms of the song\n", newPlaceMs);
    EXPECT_NEAR(newPlaceMs, kSeekTo, 30.0);
  }
}

TEST(PulsePlayback, AServerKilledMidPlayEndsTheRunAsFailedAndANewServerPlaysAgain) {
  TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::string song = makeSong(folder.path(), 10);
  ASSERT_FALSE(song.empty());
  platform::MessageQueue messages;
  std::unique_ptr<engine::Player> player;
  {
    PulseServer server(folder.path());
    ASSERT_TRUE(server.ready());
    player = pulsePlayer(server, messages);
    ASSERT_TRUE(player->open(util::fromUtf8(song)));
    ASSERT_TRUE(player->play());
    // Mid-play: the server has taken half a second of the song.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (player->position() < 500 && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(player->position(), 500);
    ASSERT_FALSE(messages.waitFor(isStopped, 0));
    server.kill();
    ASSERT_TRUE(messages.waitFor(isStopped, 3000)) << "the run goes on without its server";
    auto taken = messages.take();
    EXPECT_EQ(std::find_if(taken.begin(), taken.end(), isStopped)->second,
              static_cast<intptr_t>(engine::RunEnd::Failed));
  }
  PulseServer again(folder.path());
  ASSERT_TRUE(again.ready());
  auto recorder = again.record(folder.path() + "again.raw");
  ASSERT_TRUE(recorder->started());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(player->play());
  EXPECT_FALSE(messages.waitFor(isStopped, 2000));
  recorder->end(SIGINT);
  player.reset();
  const std::vector<uint8_t> heard = readFileBytes(folder.path() + "again.raw");
  EXPECT_LT(firstSound(heard), heard.size()) << "nothing was heard from the new server";
}

}  // namespace
}  // namespace qv::test
