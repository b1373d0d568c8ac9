/*
 * Checks the preset file format in both directions. The format is a 16-bit count, then for each
 * preset a 16-bit name length in UTF-16 units, the units, a preamp byte and ten band bytes.
 * parsePresets is given hand-built bytes; the tests check that positions above 63 clamp, that
 * output matches input byte for byte, and which whole presets survive damage. Its optional flag
 * reports whether every counted preset was read. loadPresetFile and savePresetFile are then run
 * through a temporary folder, including files past kMaxPresetFileBytes.
 */
#include "dialogs/equalizer_presets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/le_bytes.h"
#include "support/temp_folder.h"

using namespace qv;
using dialogs::EqualizerPreset;
using test::Bytes;
using test::put16;

namespace {

// One preset as the file lays it out: name length, UTF-16 units, preamp, ten bands.
void putPreset(Bytes& b, std::u16string_view name, uint8_t preamp, uint8_t firstBand) {
  // The length counts UTF-16 units, not bytes.
  put16(b, static_cast<uint16_t>(name.size()));
  for (char16_t unit : name) put16(b, unit);
  b.push_back(preamp);
  // Band i holds firstBand + i, wrapped to a byte, so 250 gives 250..255 then 0..3.
  for (uint8_t i = 0; i < 10; ++i) b.push_back(static_cast<uint8_t>(firstBand + i));
}

// Two presets: "Rock" (20 + 4 bytes) and a name with a unit beyond ASCII.
Bytes twoPresets() {
  Bytes b;
  // "Rock" ends at byte 23: count 2, length 2, name 8, positions 11.
  put16(b, 2);
  putPreset(b, u"Rock", 10, 0);
  // Seven units: five ASCII-range letters and spaces plus one surrogate pair.
  putPreset(b, u"Caf\u00e9 \U0001F3B5", 63, 40);
  return b;
}

TEST(PresetFile, ReadsNamesAndPositionsWithTheEqualizerOff) {
  const auto presets = dialogs::parsePresets(twoPresets());
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_EQ(presets[0].name, u"Rock");
  // The file stores no on/off state, so every parsed preset reads as off.
  EXPECT_EQ(presets[0].settings.enabled, 0);
  EXPECT_EQ(presets[0].settings.preamp, 10);
  EXPECT_EQ(presets[0].settings.band, (std::array<int32_t, 10>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(presets[1].name, u"Caf\u00e9 \U0001F3B5");
  EXPECT_EQ(presets[1].settings.preamp, 63);
  EXPECT_EQ(presets[1].settings.band[9], 49);
  // Parsing leaves the command id at 0.
  EXPECT_EQ(presets[0].commandId, 0u);
}

TEST(PresetFile, PositionsBeyondTheSlidersReadAsTheLowestGain) {
  Bytes b;
  put16(b, 1);
  putPreset(b, u"Bad", 64, 250);  // bands 250..255 and 0..3
  const auto presets = dialogs::parsePresets(b);
  ASSERT_EQ(presets.size(), 1u);
  // A preamp of 64 and bands 250..255 all clamp to 63. The wrapped 0..3 are in range and kept.
  EXPECT_EQ(presets[0].settings.preamp, 63);
  EXPECT_EQ(presets[0].settings.band,
            (std::array<int32_t, 10>{63, 63, 63, 63, 63, 63, 0, 1, 2, 3}));
}

TEST(PresetFile, WritesByteForByteWhatItReads) {
  const Bytes file = twoPresets();
  EXPECT_EQ(dialogs::serializePresets(dialogs::parsePresets(file)), file);

  // Whether the equalizer is on is not stored; positions keep their low byte.
  EqualizerPreset on{u"A", {}, 50000};
  on.settings.enabled = 1;
  on.settings.preamp = 0x100 + 7;
  Bytes expected;
  put16(expected, 1);
  put16(expected, 1);
  put16(expected, u'A');
  expected.push_back(7);
  for (int i = 0; i < 10; ++i) expected.push_back(31);
  EXPECT_EQ(dialogs::serializePresets(std::vector{on}), expected);
}

// Whatever the count and lengths claim, only the whole presets present are read.
TEST(PresetFile, DamagedFilesGiveTheWholePresetsTheyHold) {
  const Bytes whole = twoPresets();
  // Offset where the second preset begins.
  const size_t firstEnd = 2 + 2 + 8 + 11;
  auto withCount = [&](uint16_t count) {
    Bytes b = whole;
    // The count is rewritten little-endian in place, leaving the presets after it untouched.
    b[0] = static_cast<uint8_t>(count);
    b[1] = static_cast<uint8_t>(count >> 8);
    return b;
  };
  auto cut = [&](size_t size) { return Bytes(whole.begin(), whole.begin() + size); };
  Bytes hugeName;
  put16(hugeName, 2);
  putPreset(hugeName, u"Ok", 1, 1);
  // 0xFFFF units would need 131070 bytes; only 40 follow.
  put16(hugeName, 0xFFFF);  // claims 131070 bytes of name
  hugeName.insert(hugeName.end(), 40, 0x41);
  Bytes tooLongForItsBands = cut(firstEnd);
  putPreset(tooLongForItsBands, u"X", 1, 1);
  // Overwrites the low byte of the length of "X". Two units take 'X', the preamp and one band (4
  // bytes), leaving 9 bytes where 11 are needed.
  tooLongForItsBands[firstEnd] = 2;  // the name runs into the positions and past the end

  struct Case {
    const char* what;
    Bytes bytes;
    size_t presets;
    // The value the flag must come back with.
    bool whole;  // every counted preset is there
  };
  const std::vector<Case> cases = {
      {"empty file", {}, 0, true},
      {"one byte of count", {2}, 0, false},
      {"count 0 with presets after it", withCount(0), 0, true},
      {"count above what follows", withCount(0xFFFF), 2, false},
      {"count below what follows", withCount(1), 1, true},
      {"cut inside the second name", cut(firstEnd + 5), 1, false},
      {"cut inside the second positions", cut(whole.size() - 1), 1, false},
      {"cut inside the first length", cut(3), 0, false},
      {"name length beyond the file", hugeName, 1, false},
      {"name length reaching into the next preset", tooLongForItsBands, 1, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expectation, so a pass proves parsePresets wrote the flag.
    bool read = !c.whole;
    const auto presets = dialogs::parsePresets(c.bytes, &read);
    EXPECT_EQ(presets.size(), c.presets) << c.what;
    EXPECT_EQ(read, c.whole) << c.what << ": whether a save would lose nothing";
    if (!presets.empty()) {
      // The first preset survives in every non-empty case: "Ok" (2 units) in hugeName, otherwise
      // "Rock" (4 units).
      EXPECT_EQ(presets[0].name.size(), hugeName == c.bytes ? 2u : 4u) << c.what;
    }
  }
}

TEST(PresetFile, SavedFileLoadsBackAndReplacesTheOld) {
  test::TempFolder folder;
  ASSERT_TRUE(folder.created());
  const std::u16string path = folder.path16() + u"preset.eql";
  EXPECT_TRUE(dialogs::loadPresetFile(path).presets.empty()) << "missing file";

  const auto presets = dialogs::parsePresets(twoPresets());
  ASSERT_TRUE(dialogs::savePresetFile(path, presets));
  std::ifstream in(folder.path() + "preset.eql", std::ios::binary);
  // The saved file must be exactly the bytes that were parsed.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), twoPresets());
  EXPECT_EQ(dialogs::loadPresetFile(path).presets, presets);

  ASSERT_TRUE(dialogs::savePresetFile(path, {}));
  // An empty list still writes its count: two bytes.
  EXPECT_EQ(std::filesystem::file_size(folder.path() + "preset.eql"), 2u);
  EXPECT_TRUE(dialogs::loadPresetFile(path).presets.empty());
  // Saving into a folder that does not exist must report failure.
  EXPECT_FALSE(dialogs::savePresetFile(folder.path16() + u"no/such/folder/preset.eql", presets));
}

// A file beyond the reading limit gives the whole presets of its first part.
TEST(PresetFile, OversizedFileIsReadUpToTheLimit) {
  test::TempFolder folder;
  ASSERT_TRUE(folder.created());
  // 2 length bytes + 60000 name bytes + 1 preamp + 10 bands = 60013.
  const std::u16string name(30000, u'n');  // 60013 bytes per preset
  Bytes b;
  put16(b, 0xFFFF);
  while (b.size() <= dialogs::kMaxPresetFileBytes + 60013) putPreset(b, name, 1, 2);
  {
    std::ofstream out(folder.path() + "preset.eql", std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  const dialogs::PresetFileLoad load = dialogs::loadPresetFile(folder.path16() + u"preset.eql");
  EXPECT_TRUE(load.damaged) << "presets beyond the limit would be lost by a save";
  const auto& presets = load.presets;
  // Only presets wholly inside the first kMaxPresetFileBytes are expected, after the 2-byte count.
  EXPECT_EQ(presets.size(), (dialogs::kMaxPresetFileBytes - 2) / 60013);
  ASSERT_FALSE(presets.empty());
  EXPECT_EQ(presets.back().name, name);
}

}  // namespace
