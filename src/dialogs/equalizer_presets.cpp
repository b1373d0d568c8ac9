/*
 * Reads and writes the equalizer preset file: a u16 count, then for each preset a name string and
 * eleven position bytes. Parsing keeps every preset read whole and reports through whole whether
 * all counted presets were read. Loading caps the bytes read and marks the result damaged when
 * parsing stopped early. Saving writes at most 65535 presets and replaces the file atomically.
 */
#include "dialogs/equalizer_presets.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/system/files.h"
#include "util/little_endian.h"

namespace qv::dialogs {

namespace {

constexpr size_t kPositionBytes = 11;  // the preamp, then ten bands
constexpr size_t kMaxCount = std::numeric_limits<uint16_t>::max();

bool readPreset(util::ByteReader& reader, EqualizerPreset& preset) {
  std::array<uint8_t, kPositionBytes> positions{};
  if (!reader.readString(preset.name) || !reader.readBytes(positions)) return false;
  // A damaged file may hold any byte; the window and the Player take 0..63.
  auto position = [&](size_t i) {
    // A byte cannot be negative, so only the upper bound needs clamping; for example, 200 becomes
    // kEqualizerMaxPosition.
    return std::min<int32_t>(positions[i], engine::kEqualizerMaxPosition);
  };
  // The file stores no enabled flag, so every loaded preset starts disabled.
  preset.settings.enabled = 0;
  preset.settings.preamp = position(0);
  for (size_t i = 0; i < preset.settings.band.size(); ++i)
    preset.settings.band[i] = position(i + 1);
  return true;
}

}  // namespace

std::vector<EqualizerPreset> parsePresets(std::span<const uint8_t> bytes, bool* whole) {
  util::ByteReader reader(bytes);
  uint16_t count = 0;
  std::vector<EqualizerPreset> presets;
  // Set before parsing, so every early return reports false, except for an empty file, which
  // counts as whole.
  if (whole) *whole = bytes.empty();  // an empty file holds no presets
  if (!reader.readU16(count)) return presets;
  for (uint16_t i = 0; i < count; ++i) {
    EqualizerPreset preset;
    // A preset cut short is dropped; the presets before it are returned, and whole stays false.
    if (!readPreset(reader, preset)) return presets;
    presets.push_back(std::move(preset));
  }
  // Bytes after the counted presets are not checked, so trailing data still counts as whole.
  if (whole) *whole = true;
  return presets;
}

std::vector<uint8_t> serializePresets(std::span<const EqualizerPreset> presets) {
  // Presets beyond 65535 are not written, because the count field is a u16.
  const size_t count = std::min(presets.size(), kMaxCount);
  util::ByteWriter writer;
  writer.writeU16(static_cast<uint16_t>(count));
  for (const EqualizerPreset& preset : presets.first(count)) {
    writer.writeString(preset.name);
    std::array<uint8_t, kPositionBytes> positions{};
    // Only the low byte is stored; positions 0..63 pass through unchanged.
    positions[0] = static_cast<uint8_t>(preset.settings.preamp & 0xFF);
    for (size_t i = 0; i < preset.settings.band.size(); ++i)
      positions[i + 1] = static_cast<uint8_t>(preset.settings.band[i] & 0xFF);
    writer.writeBytes(positions);
  }
  return writer.take();
}

PresetFileLoad loadPresetFile(std::u16string_view path) {
  PresetFileLoad load;
  std::vector<uint8_t> bytes;
  // A file larger than the limit gives the whole presets of its first part.
  load.outcome = platform::readFileStart(path, bytes, kMaxPresetFileBytes);
  if (load.outcome.status != platform::ReadStatus::Read) return load;
  bool whole = false;
  load.presets = parsePresets(bytes, &whole);
  // A file cut off by kMaxPresetFileBytes in the middle of a preset is also reported as damaged.
  load.damaged = !whole;
  return load;
}

bool savePresetFile(std::u16string_view path, std::span<const EqualizerPreset> presets,
                    int* error) {
  return platform::replaceFileAtomically(path, serializePresets(presets), error);
}

}  // namespace qv::dialogs
