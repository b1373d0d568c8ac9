// libFuzzer entry for the Opus decoder plug-in, through the table it exports,
// called as the player calls it (plugin_drive.h). An opened file is 16-bit at
// 48 kHz, mono or stereo (wider streams come downmixed).

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "plugin_drive.h"

namespace {

using qv::fuzz::fail;

void checkInfo(const PluginTrackInfo& info) {
  if (info.channels != 1 && info.channels != 2) fail("channels");
  if (info.sampleRate != 48000 || info.bitsPerSample != 16) fail("rate/bits");
  if (info.durationMs < 0 || info.bitrate < 0) fail("duration/bitrate");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qv::fuzz::writeInput("input.opus", data, size);
  qv::fuzz::drivePlugin(qv::fuzz::initialisedPlugin(), path, checkInfo);
  return 0;
}
