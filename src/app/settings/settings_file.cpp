/*
 * Converts AppSettings to and from the config.dat image. The record functions move the fixed
 * fields through a 76-byte block at the offsets below. The file functions wrap that block between
 * the version word and the two counted strings.
 */
#include "app/settings/settings_file.h"

#include <algorithm>
#include <array>

#include "util/little_endian.h"

namespace qv::app {

namespace {

// Offsets inside the record; the bytes between fields are padding, zero on disk.
constexpr size_t kLowPriorityAt = 0;
// Each int field takes 4 bytes. The three flags at 20 to 22 share one word, which leaves byte 23
// as padding before volume at 24.
constexpr size_t kSleepActionAt = 4;
constexpr size_t kPrebufferPercentAt = 8;
constexpr size_t kQueueLengthAt = 12;
constexpr size_t kLeftSoftKeyActionAt = 16;
constexpr size_t kClearTypeAt = 20;
constexpr size_t kLockKeysAt = 21;
constexpr size_t kPrevNextChangesSongAt = 22;
constexpr size_t kVolumeAt = 24;
// The equalizer block holds enabled at 28, preamp at 32 and the bands from 36, 4 bytes each. That
// leaves room in the 76-byte record for (76 - 36) / 4 = 10 bands.
constexpr size_t kEqualizerAt = 28;

// Reads a counted string, keeping as many whole units as the bytes hold.
void readStringPart(util::ByteReader& reader, std::u16string& text) {
  text.clear();
  uint16_t length = 0;
  if (!reader.readU16(length)) return;
  // A length larger than what remains is cut to the whole units present. For example, a length of
  // 10 with 7 bytes left keeps 3 units and leaves the odd byte unread.
  const size_t units = std::min<size_t>(length, reader.remaining() / 2);
  text.reserve(units);
  for (size_t i = 0; i < units; ++i) {
    uint16_t unit = 0;
    reader.readU16(unit);
    text.push_back(static_cast<char16_t>(unit));
  }
}

}  // namespace

void encodeSettingsRecord(const AppSettings& s, std::span<uint8_t, kSettingsRecordBytes> out) {
  // Zeroing first keeps the padding bytes zero on disk.
  std::fill(out.begin(), out.end(), uint8_t{0});
  uint8_t* at = out.data();
  // Flags are stored as single bytes as they are, so any non-zero value survives a round trip.
  at[kLowPriorityAt] = s.lowPriority;
  util::storeI32(at + kSleepActionAt, s.sleepAction);
  util::storeU32(at + kPrebufferPercentAt, s.prebufferPercent);
  util::storeU32(at + kQueueLengthAt, s.queueLengthMs);
  util::storeI32(at + kLeftSoftKeyActionAt, s.leftSoftKeyAction);
  at[kClearTypeAt] = s.clearType;
  at[kLockKeysAt] = s.lockKeysInStandby;
  at[kPrevNextChangesSongAt] = s.prevNextChangesSong;
  util::storeI32(at + kVolumeAt, s.volume);
  util::storeI32(at + kEqualizerAt, s.equalizer.enabled);
  util::storeI32(at + kEqualizerAt + 4, s.equalizer.preamp);
  for (size_t i = 0; i < s.equalizer.band.size(); ++i)
    util::storeI32(at + kEqualizerAt + 8 + 4 * i, s.equalizer.band[i]);
}

void decodeSettingsRecord(std::span<const uint8_t, kSettingsRecordBytes> in, AppSettings& s) {
  const uint8_t* at = in.data();
  s.lowPriority = at[kLowPriorityAt];
  s.sleepAction = util::loadI32(at + kSleepActionAt);
  s.prebufferPercent = util::loadU32(at + kPrebufferPercentAt);
  s.queueLengthMs = util::loadU32(at + kQueueLengthAt);
  s.leftSoftKeyAction = util::loadI32(at + kLeftSoftKeyActionAt);
  s.clearType = at[kClearTypeAt];
  s.lockKeysInStandby = at[kLockKeysAt];
  s.prevNextChangesSong = at[kPrevNextChangesSongAt];
  s.volume = util::loadI32(at + kVolumeAt);
  s.equalizer.enabled = util::loadI32(at + kEqualizerAt);
  s.equalizer.preamp = util::loadI32(at + kEqualizerAt + 4);
  for (size_t i = 0; i < s.equalizer.band.size(); ++i)
    s.equalizer.band[i] = util::loadI32(at + kEqualizerAt + 8 + 4 * i);
}

std::vector<uint8_t> encodeSettingsFile(const AppSettings& settings) {
  std::array<uint8_t, kSettingsRecordBytes> record{};
  encodeSettingsRecord(settings, record);
  util::ByteWriter writer;
  writer.writeU32(SettingsFileVersion);
  writer.writeBytes(record);
  writer.writeString(settings.browserFolder);
  writer.writeString(settings.skinFileName);
  return writer.take();
}

bool decodeSettingsFile(std::span<const uint8_t> bytes, AppSettings& settings) {
  util::ByteReader reader(bytes);
  uint32_t version = 0;
  // Checked before anything is written, so a missing or wrong version leaves settings untouched.
  if (!reader.readU32(version) || version != SettingsFileVersion) return false;
  // The record's bytes lie over its current values, so whatever a short file
  // lacks keeps the value it had.
  std::array<uint8_t, kSettingsRecordBytes> record{};
  encodeSettingsRecord(settings, record);
  reader.readAvailable(record);
  decodeSettingsRecord(record, settings);
  // The strings are read after the record has taken every byte it could. In a file that ends
  // inside the record, both strings therefore come out empty.
  readStringPart(reader, settings.browserFolder);
  readStringPart(reader, settings.skinFileName);
  return true;
}

}  // namespace qv::app
