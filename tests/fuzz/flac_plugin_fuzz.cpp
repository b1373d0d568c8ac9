// libFuzzer entry for the FLAC decoder plug-in, through the table it exports,
// called in the order the player calls it: open, start, a few decodes, a seek
// into the middle, a few more decodes, rewind, close. Every block holds whole
// sample frames inside its length, and an opened file has a format the player
// can take.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_input.h"
#include "quorvane/decoder_plugin.h"
#include "util/utf.h"

namespace {

using qv::fuzz::fail;

constexpr int kDecodes = 4;
constexpr uint32_t kBlockBytes = 4096;

void checkInfo(const PluginTrackInfo& info) {
  const int32_t bits = info.bitsPerSample;
  if (info.channels < 1 || info.channels > 8 || info.sampleRate <= 0) fail("channels/rate");
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) fail("bits per sample");
  if (info.durationMs < 0 || info.bitrate < 0) fail("duration/bitrate");
}

// False once the plug-in reports the end or an error.
bool decodeSome(const DecoderInterface& plugin, uint32_t frameBytes) {
  std::vector<uint8_t> room(kBlockBytes + 3);  // an odd length, as a device block may be
  for (int i = 0; i < kDecodes; ++i) {
    OutputBlockHeader block{room.data(), static_cast<uint32_t>(room.size()), 0};
    const int32_t result = plugin.decode(&block);
    if (block.filled > block.length || block.filled % frameBytes != 0) fail("block filled");
    if (result != PluginDecodeMore) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const DecoderInterface& plugin = [] {
    DecoderInterface* table = mapGetDecoder();
    table->init();
    return *table;
  }();
  const std::string path = qv::fuzz::writeInput("input.flac", data, size);
  PluginTrackInfo info{};
  if (!plugin.openFile(qv::util::fromUtf8(path).c_str(), &info)) return 0;
  checkInfo(info);
  const auto frameBytes =
      static_cast<uint32_t>(info.channels) * static_cast<uint32_t>(info.bitsPerSample) / 8;
  if (plugin.start()) {
    decodeSome(plugin, frameBytes);
    if (info.durationMs > 0) {
      const int32_t reached = plugin.seek(info.durationMs / 2);
      if (reached != -1 && reached != info.durationMs / 2) fail("seek reached elsewhere");
      if (plugin.start()) decodeSome(plugin, frameBytes);
    }
    plugin.rewind();
    if (plugin.start()) decodeSome(plugin, frameBytes);
  }
  plugin.close();
  return 0;
}
