/*
 * Checks how application settings are loaded and saved. loadSettings reads config.dat from a
 * folder into AppSettings and hands the values on to a Player and a settings UI. saveSettings
 * first gathers the Player's equalizer and output values and the UI's browser folder back into
 * AppSettings, then writes the file. The byte layout is checked field by field, along with files
 * cut short, a version other than 1003, and out-of-range values that fall back to their defaults.
 * A fixture gives each test a fresh temporary folder and fake UI, and volumeLevel is checked for
 * how it maps a percent to a level for both channels.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "app/settings/settings_file.h"
#include "app/settings/settings_store.h"
#include "app_fakes.h"
#include "platform/system/files.h"
#include "support/player_peer.h"
#include "support/temp_folder.h"
#include "util/little_endian.h"

namespace qv::app {
namespace {

using test::FakeSettingsUi;

// Each test gets its own TempFolder, so config.dat starts absent and the first start() sees no
// file.
class SettingsTest : public ::testing::Test {
 protected:
  // path16 is joined directly to the file name, so it must already end in a separator.
  std::u16string configPath() const { return folder.path16() + u"config.dat"; }
  std::vector<uint8_t> configBytes() const {
    std::vector<uint8_t> bytes;
    // A failed read is recorded as a test failure, but the vector is still returned as it stands,
    // so the caller's size checks report the problem too.
    EXPECT_TRUE(platform::readWholeFile(configPath(), bytes));
    return bytes;
  }
  void writeConfig(const std::vector<uint8_t>& bytes) const {
    // ASSERT_TRUE inside a void helper ends only this helper, not the calling test.
    ASSERT_TRUE(platform::replaceFileAtomically(configPath(), bytes));
  }
  // A fresh program start: a new Player, settings loaded from the folder.
  bool start(std::unique_ptr<engine::Player>& player, AppSettings& settings) {
    // A new Player on every start, so values seen afterwards come from loadSettings and not from
    // an earlier run.
    player = test::makeOfflinePlayer();
    // Returns loadSettings' result, which is false when no usable file was read and the defaults
    // were applied instead.
    return loadSettings({folder.path16(), *player, ui}, settings);
  }

  test::TempFolder folder;
  FakeSettingsUi ui;
};

// Settings unlike the defaults in every field.
AppSettings unusualSettings() {
  AppSettings s;
  s.lowPriority = 1;
  s.sleepAction = 0;
  s.prebufferPercent = 30;
  s.queueLengthMs = 2500;
  s.leftSoftKeyAction = 2;
  s.clearType = 1;
  s.lockKeysInStandby = 1;
  s.prevNextChangesSong = 1;
  s.volume = 85;
  s.equalizer.enabled = 1;
  s.equalizer.preamp = 20;
  // Band i gets i * 6, so the ten bands hold 0, 6, … 54.
  for (size_t i = 0; i < s.equalizer.band.size(); ++i)
    s.equalizer.band[i] = static_cast<int32_t>(i * 6);
  // Non-ASCII units check that the folder is written as raw 16-bit units and not narrowed.
  s.browserFolder = u"/music/Gr\u00fcn \u266b/";
  s.skinFileName = u"blue-240-320.sk2";
  return s;
}

TEST_F(SettingsTest, FirstStartUsesDefaultsAndHandsThemOn) {
  std::unique_ptr<engine::Player> player;
  AppSettings settings = unusualSettings();
  // Passing unusual values in shows that every field is overwritten; start returns false because
  // the folder has no config.dat yet.
  EXPECT_FALSE(start(player, settings));

  EXPECT_EQ(settings, AppSettings{});
  EXPECT_EQ(settings.volume, 100);
  EXPECT_EQ(settings.sleepAction, static_cast<int32_t>(SleepAction::CloseApplication));
  EXPECT_EQ(settings.browserFolder, u"/");
  EXPECT_EQ(settings.skinFileName, u"default-240-320.sk2");
  EXPECT_EQ(ui.leftLabel, u"Exit");
  EXPECT_EQ(ui.browserFolder(), u"/");
  EXPECT_EQ(player->getEqualizer(), engine::EqualizerSettings{});
  const engine::OutputSettings output = player->getOutputSettings();
  // The defaults reach the Player: decode priority 3, a queue of 1500 ms and a prebuffer of 50
  // percent.
  EXPECT_EQ(output.decodePriority, 3);
  EXPECT_EQ(output.queueLengthMs, 1500);
  EXPECT_EQ(output.prebufferPercent, 50);
  EXPECT_EQ(output.reserved, (std::array<int32_t, 4>{0, 0, 0, 0}));
  // Volume 100 becomes the full output level on both channels.
  EXPECT_EQ(engine::PlayerTestPeer::output(*player).volume(), 0xFFFFFFFFu);
}

TEST_F(SettingsTest, SavedFileHoldsEveryFieldAtItsOffset) {
  std::unique_ptr<engine::Player> player;
  AppSettings settings;
  start(player, settings);
  // The Player holds the authoritative equalizer and output values; the
  // browser its folder. They reach the file from there.
  const AppSettings wanted = unusualSettings();
  player->setEqualizer(wanted.equalizer);
  // Decode priority 4 is what saveSettings turns into lowPriority 1, as the later comparison of
  // settings with wanted shows.
  ASSERT_TRUE(player->setOutputSettings({4, 2500, 30, {0, 0, 0, 0}}));
  ui.setBrowserFolder(wanted.browserFolder);
  settings.sleepAction = 0;
  settings.leftSoftKeyAction = 2;
  settings.clearType = settings.lockKeysInStandby = settings.prevNextChangesSong = 1;
  settings.volume = 85;
  settings.skinFileName = wanted.skinFileName;
  // saveSettings copies the Player's and the UI's values into settings first, which is why
  // settings equals wanted although its equalizer, output fields and folder were never set on it
  // directly.
  ASSERT_TRUE(saveSettings({folder.path16(), *player, ui}, settings));
  EXPECT_EQ(settings, wanted);

  const std::vector<uint8_t> b = configBytes();
  const size_t l1 = wanted.browserFolder.size(), l2 = wanted.skinFileName.size();
  // An 80-byte fixed record follows, then for each string a 16-bit length and two bytes per UTF-16
  // unit: the 14-unit folder and the 16-unit skin name give 80 + 2 + 28 + 2 + 32 = 144.
  ASSERT_EQ(b.size(), 80 + 2 + 2 * l1 + 2 + 2 * l2);
  const uint8_t* p = b.data();
  // The version 1003 comes first, little-endian.
  EXPECT_EQ(util::loadU32(p), 1003u);
  EXPECT_EQ(p[4], 1);  // lowPriority
  // Bytes 5 to 7, after the one-byte lowPriority, are zero padding up to the next 32-bit field.
  EXPECT_EQ((std::array{p[5], p[6], p[7]}), (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(util::loadI32(p + 8), 0);       // sleepAction
  EXPECT_EQ(util::loadU32(p + 12), 30u);    // prebufferPercent
  EXPECT_EQ(util::loadU32(p + 16), 2500u);  // queueLengthMs
  EXPECT_EQ(util::loadI32(p + 20), 2);      // leftSoftKeyAction
  // clearType, lockKeysInStandby and prevNextChangesSong take one byte each at 24 to 26; byte 27
  // is zero padding.
  EXPECT_EQ((std::array{p[24], p[25], p[26], p[27]}), (std::array<uint8_t, 4>{1, 1, 1, 0}));
  EXPECT_EQ(util::loadI32(p + 28), 85);  // volume
  EXPECT_EQ(util::loadI32(p + 32), 1);   // equalizer enabled
  EXPECT_EQ(util::loadI32(p + 36), 20);  // preamp
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(util::loadI32(p + 40 + 4 * i), static_cast<int32_t>(i * 6));
  // The first string's length sits at 80 and its units start at 82; the second length follows
  // directly, at 82 + 2 * l1.
  EXPECT_EQ(util::loadU16(p + 80), l1);
  for (size_t i = 0; i < l1; ++i) EXPECT_EQ(util::loadU16(p + 82 + 2 * i), wanted.browserFolder[i]);
  EXPECT_EQ(util::loadU16(p + 82 + 2 * l1), l2);
  for (size_t i = 0; i < l2; ++i)
    EXPECT_EQ(util::loadU16(p + 84 + 2 * l1 + 2 * i), wanted.skinFileName[i]);
}

TEST_F(SettingsTest, NextStartReadsWhatTheLastExitWrote) {
  {
    std::unique_ptr<engine::Player> player;
    AppSettings settings;
    start(player, settings);
    player->setEqualizer(unusualSettings().equalizer);
    ASSERT_TRUE(player->setOutputSettings({4, 2500, 30, {0, 0, 0, 0}}));  // "Low"
    ui.setBrowserFolder(unusualSettings().browserFolder);
    settings.leftSoftKeyAction = 2;
    settings.volume = 7;
    // The save result is not asserted here; the ASSERT_TRUE on the next start shows that the file
    // was written.
    saveSettings({folder.path16(), *player, ui}, settings);
  }
  // A fresh fake UI, so the label and folder checked below can only have come from the file.
  ui = FakeSettingsUi{};
  std::unique_ptr<engine::Player> player;
  AppSettings settings;
  ASSERT_TRUE(start(player, settings));
  EXPECT_EQ(settings.lowPriority, 1);
  EXPECT_EQ(player->getOutputSettings().decodePriority, 4);
  EXPECT_EQ(player->getOutputSettings().queueLengthMs, 2500);
  EXPECT_EQ(player->getOutputSettings().prebufferPercent, 30);
  EXPECT_EQ(player->getEqualizer(), unusualSettings().equalizer);
  // Action 2 gives the label Blank, as in the label table of LeftSoftKeyLabelFollowsTheAction.
  EXPECT_EQ(ui.leftLabel, u"Blank");
  EXPECT_EQ(ui.browserFolder(), unusualSettings().browserFolder);
  EXPECT_EQ(engine::PlayerTestPeer::output(*player).volume(), volumeLevel(7));
}

TEST_F(SettingsTest, OtherVersionIsIgnoredAndRewrittenAsCurrent) {
  AppSettings old = unusualSettings();
  std::vector<uint8_t> bytes = encodeSettingsFile(old);
  // Only the version field of a current encoding is overwritten, so the version alone makes the
  // file unusable.
  util::storeU32(bytes.data(), 1002);
  writeConfig(bytes);

  std::unique_ptr<engine::Player> player;
  AppSettings settings;
  // A wrong version reads as no file at all: false and full defaults.
  EXPECT_FALSE(start(player, settings));
  EXPECT_EQ(settings, AppSettings{});
  EXPECT_EQ(ui.leftLabel, u"Exit");
  EXPECT_EQ(player->getEqualizer(), engine::EqualizerSettings{});

  ASSERT_TRUE(saveSettings({folder.path16(), *player, ui}, settings));
  // Saving afterwards replaces the old file with one of version 1003.
  EXPECT_EQ(util::loadU32(configBytes().data()), 1003u);
}

TEST(SettingsFileTest, ShortFileKeepsTheDefaultsOfWhatItLacks) {
  const std::vector<uint8_t> full = encodeSettingsFile(unusualSettings());
  const AppSettings defaults;
  struct Case {
    size_t bytes;
    const char* what;
  };
  // The cut points work as follows: 20 bytes reach through queueLengthMs at 16 to 19, 80 ends the
  // fixed record, 83 holds only one byte of the first 16-bit length, and 88 holds that length plus
  // three units of the folder.
  for (const Case& c : {Case{4, "version only"}, Case{4 + 16, "first four fields"},
                        Case{80, "record without strings"}, Case{83, "first length, one byte"},
                        Case{88, "first string cut short"}}) {
    SCOPED_TRACE(c.what);
    AppSettings read;
    // Once the four version bytes are present, every cut still decodes as true; fields beyond the
    // end keep the values AppSettings was constructed with.
    ASSERT_TRUE(decodeSettingsFile(std::span(full).first(c.bytes), read));
    const bool recordRead = c.bytes >= 80;
    // lowPriority at byte 4 and queueLengthMs at 16 to 19 both lie inside 20 bytes, hence the test
    // for at least 20.
    EXPECT_EQ(read.lowPriority, c.bytes >= 20 ? 1 : 0);
    EXPECT_EQ(read.queueLengthMs, c.bytes >= 20 ? 2500u : defaults.queueLengthMs);
    EXPECT_EQ(read.leftSoftKeyAction, recordRead ? 2 : defaults.leftSoftKeyAction);
    EXPECT_EQ(read.volume, recordRead ? 85 : defaults.volume);
    EXPECT_EQ(read.equalizer, recordRead ? unusualSettings().equalizer : defaults.equalizer);
    // A missing string is empty; a cut one keeps its whole units.
    EXPECT_EQ(read.browserFolder, c.bytes == 88 ? u"/mu" : u"");
    // The skin name comes after the first string, so no cut here reaches it.
    EXPECT_EQ(read.skinFileName, u"");
  }
}

TEST(SettingsFileTest, FieldCutInTheMiddleMixesFileAndDefaultBytes) {
  AppSettings written;
  written.volume = 0x00010203;  // only its two low bytes are in the file
  const std::vector<uint8_t> full = encodeSettingsFile(written);
  AppSettings read;
  // The 30 bytes stop halfway through volume at 28 to 31, so its two low bytes, 0x03 and 0x02 in
  // file order, come from the file.
  ASSERT_TRUE(decodeSettingsFile(std::span(full).first(4 + 26), read));
  EXPECT_EQ(read.volume, 0x0203);  // default 100 contributes zero high bytes
}

TEST(SettingsFileTest, EmptyOrForeignBytesAreNotAFile) {
  AppSettings read = unusualSettings();
  // Fewer than four bytes cannot hold the version, so both inputs fail and read keeps its earlier
  // value, as the last check confirms.
  EXPECT_FALSE(decodeSettingsFile({}, read));
  const std::vector<uint8_t> three{0xEB, 0x03, 0x00};
  EXPECT_FALSE(decodeSettingsFile(three, read));
  EXPECT_EQ(read, unusualSettings());
}

TEST_F(SettingsTest, WildValuesFromTheFileFallBackToTheirDefaults) {
  AppSettings wild;
  wild.leftSoftKeyAction = 9;  // would index past the label table
  wild.sleepAction = -3;
  wild.volume = 250;
  wild.queueLengthMs = 0x7FFFFFFF;  // would size the output queue
  wild.prebufferPercent = 101;
  wild.equalizer.preamp = -40;
  wild.equalizer.band[3] = 64;
  // The file carries these values as they are; the fallback is checked after loading.
  writeConfig(encodeSettingsFile(wild));

  std::unique_ptr<engine::Player> player;
  AppSettings settings;
  // The file itself is valid, so start returns true even though fields were replaced.
  EXPECT_TRUE(start(player, settings));
  const AppSettings defaults;
  EXPECT_EQ(settings.leftSoftKeyAction, defaults.leftSoftKeyAction);
  EXPECT_EQ(ui.leftLabel, u"Exit");
  EXPECT_EQ(settings.sleepAction, defaults.sleepAction);
  EXPECT_EQ(settings.volume, 100);
  EXPECT_EQ(player->getOutputSettings().queueLengthMs, 1500);
  EXPECT_EQ(player->getOutputSettings().prebufferPercent, 50);
  // The preamp and band 3 are back at their defaults along with the rest of the equalizer.
  EXPECT_EQ(player->getEqualizer(), engine::EqualizerSettings{});
}

TEST_F(SettingsTest, LeftSoftKeyLabelFollowsTheAction) {
  AppSettings settings;
  const std::array<std::u16string, 4> labels{u"Exit", u"Minimize", u"Blank", u"Library"};
  for (int32_t action = 0; action < 4; ++action) {
    // One call stores the action and updates the left label.
    setLeftSoftKeyAction(settings, ui, action);
    EXPECT_EQ(settings.leftSoftKeyAction, action);
    EXPECT_EQ(ui.leftLabel, labels[static_cast<size_t>(action)]);
  }
}

TEST_F(SettingsTest, SaveIntoAMissingFolderFailsQuietly) {
  auto player = test::makeOfflinePlayer();
  AppSettings settings;
  const std::u16string missing = folder.path16() + u"no-such-folder/";
  // The folder does not exist, so the write fails and saveSettings returns false.
  EXPECT_FALSE(saveSettings({missing, *player, ui}, settings));
}

TEST(VolumeLevelTest, PercentBecomesTheSameLevelOnBothChannels) {
  struct Case {
    int32_t percent;
    uint32_t level;
  };
  // A percent p becomes 65535 * p / 100 with the fraction dropped, repeated in both 16-bit halves
  // by the factor 65537. So 7 gives 4587 and 50 gives 32767, while -5 and 1000 are clamped to 0
  // and the full level.
  for (const Case& c : {Case{0, 0}, Case{7, 4587u * 65537u}, Case{50, 32767u * 65537u},
                        Case{100, 0xFFFFFFFFu}, Case{-5, 0}, Case{1000, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(c.percent);
    EXPECT_EQ(volumeLevel(c.percent), c.level);
  }
}

}  // namespace
}  // namespace qv::app
