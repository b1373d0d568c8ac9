// libFuzzer entry for the FLAC decoder plug-in, through the table it exports,
// called as the player calls it (plugin_drive.h). An opened file has a format
// the player can take.

#include <cstddef>
#include <cstdint>

#include "fuzz_input.h"
#include "plugin_drive.h"

namespace {

using qv::fuzz::fail;

void checkInfo(const PluginTrackInfo& info) {
  const int32_t bits = info.bitsPerSample;
  if (info.channels < 1 || info.channels > 8 || info.sampleRate <= 0) fail("channels/rate");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) fail("bits per sample");
  if (info.durationMs < 0 || info.bitrate < 0) fail("duration/bitrate");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = qv::fuzz::writeInput("input.flac", data, size);
  qv::fuzz::drivePlugin(qv::fuzz::initialisedPlugin(), path, checkInfo);
  return 0;
}
