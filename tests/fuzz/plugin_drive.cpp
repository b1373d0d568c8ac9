/*
 * Drives a decoder plug-in's table through one file: open, check the format, start, up to kDecodes
 * decodes, a seek to half the duration with more decodes, a rewind with more, then close. After
 * each decode, filled must fit the odd-sized block and be a whole number of frames.
 */
#include "plugin_drive.h"

#include <vector>

#include "fuzz_input.h"
#include "util/utf.h"

namespace qv::fuzz {

namespace {

constexpr int kDecodes = 4;
constexpr uint32_t kBlockBytes = 4096;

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

const DecoderInterface& initialisedPlugin() {
  // Fetches the table and calls init once per process; every later call returns the same
  // reference.
  static const DecoderInterface& plugin = []() -> const DecoderInterface& {
    DecoderInterface* table = mapGetDecoder();
    table->init();
    return *table;
  }();
  return plugin;
}

void drivePlugin(const DecoderInterface& plugin, const std::string& path, TrackInfoCheck check) {
  PluginTrackInfo info{};
  if (!plugin.openFile(util::fromUtf8(path).c_str(), &info)) return;
  check(info);
  // For example, 2 channels of 16 bits give 4 bytes per frame.
  const auto frameBytes =
      static_cast<uint32_t>(info.channels) * static_cast<uint32_t>(info.bitsPerSample) / 8;
  if (plugin.start()) {
    decodeSome(plugin, frameBytes);
    if (info.durationMs > 0) {
      const int32_t reached = plugin.seek(info.durationMs / 2);
      // -1 is taken as a refused seek; any other answer must equal the asked position.
      if (reached != -1 && reached != info.durationMs / 2) fail("seek reached elsewhere");
      if (plugin.start()) decodeSome(plugin, frameBytes);
    }
    plugin.rewind();
    if (plugin.start()) decodeSome(plugin, frameBytes);
  }
  plugin.close();
}

}  // namespace qv::fuzz
