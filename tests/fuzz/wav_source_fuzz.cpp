// libFuzzer entry for WAVE files played through the WAV source on the offline
// device, once from the start and once from a seek to the middle: plain PCM
// and every format the codec layer converts. An opened file has a format the
// output takes, and the device gets whole sample frames.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/wav_source.h"
#include "fuzz_input.h"
#include "fuzz_play.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qv;
  const std::string path = fuzz::writeInput("input.wav", data, size);
  static fuzz::FuzzPlayer player([] {
    std::vector<std::unique_ptr<engine::Source>> kinds;
    kinds.push_back(std::make_unique<engine::WavSource>());
    return kinds;
  });
  for (bool seek : {false, true}) {
    const fuzz::Played run = player.play(path, seek);
    if (run.opened && (run.info.channels < 1 || run.info.sampleRate <= 0))
      fuzz::fail("opened without a format");
    if (run.partialFrames) fuzz::fail("partial PCM frame");
    if (!run.opened) break;
  }
  return 0;
}
