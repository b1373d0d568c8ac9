// libFuzzer entry for preset.eql: the bytes loaded as the equalizer window
// does. Every preset read lies inside the bytes, its positions are ones the
// Player takes, no more presets come than the file counts, and the presets
// write back to a file that reads the same.

#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/equalizer_presets.h"
#include "fuzz_input.h"
#include "util/little_endian.h"
#include "util/utf.h"

namespace {

using namespace qv;
using fuzz::fail;

bool positionsInRange(const engine::EqualizerSettings& s) {
  auto position = [](int32_t p) { return p >= 0 && p <= engine::kEqualizerMaxPosition; };
  bool ok = s.enabled == 0 && position(s.preamp);
  for (int32_t b : s.band) ok = ok && position(b);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz::writeInput(std::string(util::toUtf8(dialogs::kPresetFileName)), data, size);
  const std::vector<dialogs::EqualizerPreset> presets =
      dialogs::loadPresetFile(util::fromUtf8(path)).presets;
  if (size < 2) {
    if (!presets.empty()) fail("presets from a file without a count");
    return 0;
  }
  // Each preset takes its name's length and units and eleven position bytes.
  size_t held = 2;
  for (const dialogs::EqualizerPreset& preset : presets) {
    held += 2 + 2 * preset.name.size() + 11;
    if (!positionsInRange(preset.settings) || preset.commandId != 0) fail("preset values");
  }
  if (held > size || presets.size() > util::loadU16(data)) fail("more presets than stored");

  const std::vector<uint8_t> written = dialogs::serializePresets(presets);
  if (dialogs::parsePresets(written) != presets) fail("no round trip");
  return 0;
}
