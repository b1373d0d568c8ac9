#pragma once
// The bytes of config.dat: the version, the 76-byte settings record and two
// counted strings, all little-endian:
//   0   u32  version (1003)
//   4   76   the record (layout in settings_file.cpp)
//   80  u16  L1, then L1 UTF-16 units of the browser folder
//   ..  u16  L2, then L2 UTF-16 units of the skin file name

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "app/settings/app_settings.h"

namespace qv::app {

inline constexpr uint32_t SettingsFileVersion = 1003;
inline constexpr size_t kSettingsRecordBytes = 76;
inline constexpr std::u16string_view kSettingsFileName = u"config.dat";
// The longest file the layout can describe: two strings of 65535 units.
// Reading stops there; bytes after the layout are ignored.
inline constexpr size_t kMaxSettingsFileBytes = 4 + kSettingsRecordBytes + 2 * (2 + 2 * 65535);

void encodeSettingsRecord(const AppSettings& settings,
                          std::span<uint8_t, kSettingsRecordBytes> out);
void decodeSettingsRecord(std::span<const uint8_t, kSettingsRecordBytes> in, AppSettings& settings);

std::vector<uint8_t> encodeSettingsFile(const AppSettings& settings);

// Reads a config.dat image over settings, which the caller has set to the
// defaults. False, with settings untouched, when the image does not start with
// the current version. A short image is still valid: the part of the record it
// does not hold keeps the values settings had, a string whose length is
// missing becomes empty, and a string cut short keeps the units that are there.
bool decodeSettingsFile(std::span<const uint8_t> bytes, AppSettings& settings);

}  // namespace qv::app
