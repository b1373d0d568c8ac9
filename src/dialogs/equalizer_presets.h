#pragma once
// The equalizer's named presets and their file preset.eql: a 16-bit count,
// then per preset a counted UTF-16 name, the preamp position and the ten band
// positions in one byte each (little-endian). Whether the equalizer is on is
// not stored.
//
// Thread: any; the window uses them on the user-interface thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/player_types.h"
#include "platform/system/files.h"

namespace qv::dialogs {

inline constexpr std::u16string_view kPresetFileName = u"preset.eql";
// Reading stops here; presets beyond the first this many bytes are dropped.
inline constexpr size_t kMaxPresetFileBytes = 4u << 20;

struct EqualizerPreset {
  std::u16string name;
  engine::EqualizerSettings settings;
  uint32_t commandId = 0;  // the preset's menu command
  bool operator==(const EqualizerPreset&) const = default;
};

// The whole presets the bytes hold, in order, with enabled 0 and no command
// ids. Reading stops at the first preset whose name or positions run past the
// end, and after the count given by the file.
// whole (when given) tells whether every counted preset was there.
std::vector<EqualizerPreset> parsePresets(std::span<const uint8_t> bytes, bool* whole = nullptr);
// The file's bytes for presets (only the low byte of each position is kept).
// Beyond 65535 presets, or a name beyond 65535 units, the rest is left out.
std::vector<uint8_t> serializePresets(std::span<const EqualizerPreset> presets);

// What reading the file found. Only a missing file, or one read whole, may be
// written over without losing presets the user stored.
struct PresetFileLoad {
  std::vector<EqualizerPreset> presets;  // none when the file cannot be read
  platform::ReadOutcome outcome;
  bool damaged = false;  // read, but its count promised more than it holds
  bool mayReplace() const {
    return outcome.status == platform::ReadStatus::Missing ||
           (outcome.status == platform::ReadStatus::Read && !damaged);
  }
};
PresetFileLoad loadPresetFile(std::u16string_view path);
// Replaces the file atomically; false when it could not be written, with the
// system's error number in error (when given).
bool savePresetFile(std::u16string_view path, std::span<const EqualizerPreset> presets,
                    int* error = nullptr);

}  // namespace qv::dialogs
