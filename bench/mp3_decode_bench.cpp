// Decode throughput of an MP3 file through the Player and the offline device,
// against a plain libmad loop over the same bytes. Run by hand:
//   bench/run_mp3_bench.sh   (makes a 5-minute test file and runs this)

#include <mad.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/player.h"
#include "platform/audio/audio_device.h"
#include "platform/system/message_sink.h"
#include "sources/standard_sources.h"
#include "util/utf.h"

namespace {

using Clock = std::chrono::steady_clock;

int16_t toPcm16(mad_fixed_t x) {
  x += 1 << (MAD_F_FRACBITS - 16);
  x = std::clamp<mad_fixed_t>(x, -MAD_F_ONE, MAD_F_ONE - 1);
  return static_cast<int16_t>(x >> (MAD_F_FRACBITS + 1 - 16));
}

// Frames decoded and synthesized straight from memory, converted to 16 bits.
double plainLibmad(const std::vector<uint8_t>& bytes, uint64_t& checksum) {
  // The timed span includes libmad's setup and teardown.
  auto start = Clock::now();
  mad_stream stream;
  mad_frame frame;
  mad_synth synth;
  mad_stream_init(&stream);
  mad_frame_init(&frame);
  mad_synth_init(&synth);
  mad_stream_buffer(&stream, bytes.data(), bytes.size());
  // Room for 1152 samples per channel, libmad's largest frame, in two channels.
  std::vector<int16_t> out(1152 * 2);
  for (;;) {
    // A recoverable error such as lost sync skips to the next frame; an unrecoverable one,
    // including running out of buffer at the end of the data, ends the loop.
    if (mad_frame_decode(&frame, &stream) != 0) {
      if (MAD_RECOVERABLE(stream.error)) continue;
      break;
    }
    mad_synth_frame(&synth, &frame);
    size_t n = 0;
    for (unsigned i = 0; i < synth.pcm.length; ++i)
      for (unsigned ch = 0; ch < synth.pcm.channels; ++ch)
        out[n++] = toPcm16(synth.pcm.samples[ch][i]);
    // Folds the first sample of each frame into the checksum so the loop yields a value built from
    // its converted output.
    checksum += static_cast<uint16_t>(out[0]);
  }
  mad_synth_finish(&synth);
  mad_frame_finish(&frame);
  mad_stream_finish(&stream);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The offline device only counts the PCM bytes it is handed; the timer starts at play, after
// creation and open, and stops when a state-changed message with first 0 arrives. It answers -1
// before any timing when the file does not open.
double throughPlayer(const std::string& path, bool equalizer, uint64_t& bytesOut) {
  bytesOut = 0;
  qv::platform::OfflineAudioOptions audio;
  audio.sink = [&](const qv::platform::PcmFormat&, const uint8_t*, uint32_t size) {
    bytesOut += size;
  };
  qv::platform::MessageQueue messages;
  auto player = qv::engine::Player::create(
      {qv::platform::makeOfflineAudioBackend(audio), qv::sources::makeStandardSources({})});
  player->setNotifyWindow(&messages);
  qv::engine::EqualizerSettings eq;
  // Only the enabled flag differs between the two player runs; the band positions stay the same.
  eq.enabled = equalizer ? 1 : 0;
  eq.band = {10, 20, 25, 31, 35, 40, 31, 28, 20, 15};
  player->setEqualizer(eq);
  if (!player->open(qv::util::fromUtf8(path))) return -1;
  auto start = Clock::now();
  player->play();
  messages.waitFor(
      [](const qv::platform::PostedMessage& m) {
        return m.message == qv::engine::MsgStateChanged && m.first == 0;
      },
      600000);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mp3-decode-bench FILE.mp3 [RUNS] [plain|off|on]\n");
    return 2;
  }
  std::string path = argv[1];
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  std::ifstream in(path, std::ios::binary);
  // The whole file is read into memory before any timing, so the plain loop never waits on the
  // disk.
  std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // "plain" runs libmad alone, "on" the player with the equalizer, and any other word the player
  // without it.
  if (argc > 3) {  // one path once, for instruction counts under callgrind
    std::string mode = argv[3];
    uint64_t checksum = 0, pcm = 0;
    double seconds =
        mode == "plain" ? plainLibmad(bytes, checksum) : throughPlayer(path, mode == "on", pcm);
    std::printf("%s: %.3f s\n", mode.c_str(), seconds);
    return 0;
  }
  // The large start values let the first run set each best time; the minimum over runs is kept.
  double plain = 1e9, off = 1e9, on = 1e9;
  uint64_t checksum = 0, pcmOff = 0, pcmOn = 0;
  for (int i = 0; i < runs; ++i) {
    plain = std::min(plain, plainLibmad(bytes, checksum));
    off = std::min(off, throughPlayer(path, false, pcmOff));
    on = std::min(on, throughPlayer(path, true, pcmOn));
  }
  std::printf("best of %d runs: plain libmad %.3f s, player eq off %.3f s, player eq on %.3f s\n",
              runs, plain, off, on);
  // The PCM byte counts come from the last run of each player mode.
  std::printf("player/plain (eq off): %.3f   eq on/eq off: %.3f   (PCM bytes %llu / %llu)\n",
              off / plain, on / off, static_cast<unsigned long long>(pcmOff),
              static_cast<unsigned long long>(pcmOn));
  return 0;
}
