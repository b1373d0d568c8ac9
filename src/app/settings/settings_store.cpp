/*
 * Moves the settings between config.dat, an AppSettings value and the parts of the program that
 * use them. Loading resets to defaults, decodes the file over them, clamps with keepInRange and
 * hands everything to the browser, the soft key and the Player. The Player's output settings and
 * equalizer and the browser's folder change in place while the program runs. Saving therefore
 * copies them back into the AppSettings before it replaces the file.
 */
#include "app/settings/settings_store.h"

#include <algorithm>
#include <vector>

#include "app/settings/settings_file.h"
#include "platform/system/files.h"

namespace qv::app {

namespace {

// Reads no more than the longest layout: whatever follows it is ignored.
bool readSettingsFile(const std::u16string& path, AppSettings& settings,
                      platform::ReadOutcome& outcome) {
  std::vector<uint8_t> bytes;
  outcome = platform::readFileStart(path, bytes, kMaxSettingsFileBytes);
  // A failed read and bytes that do not decode both give false.
  return outcome.status == platform::ReadStatus::Read && decodeSettingsFile(bytes, settings);
}

// output arrives by value, taken from the Player's current settings, so fields not set here go
// back to the Player unchanged.
void handOver(const SettingsContext& context, AppSettings& settings,
              engine::OutputSettings output) {
  context.ui.setBrowserFolder(settings.browserFolder);
  // Going through setLeftSoftKeyAction relabels the key as well as storing the action.
  setLeftSoftKeyAction(settings, context.ui, settings.leftSoftKeyAction);
  context.player.setEqualizer(settings.equalizer);
  output.decodePriority = settings.lowPriority ? kLowDecodePriority : kNormalDecodePriority;
  output.queueLengthMs = static_cast<int32_t>(settings.queueLengthMs);
  output.prebufferPercent = static_cast<int32_t>(settings.prebufferPercent);
  context.player.setOutputSettings(output);
  context.player.setVolume(volumeLevel(settings.volume));
}

}  // namespace

std::u16string settingsPath(const std::u16string& folder) {
  return folder + std::u16string(kSettingsFileName);
}

bool loadSettings(const SettingsContext& context, AppSettings& settings,
                  platform::ReadOutcome* outcome) {
  // Starts from the Player's current output settings and resets only the priority and reserved
  // fields. handOver overwrites the queue length and prebuffer from settings.
  engine::OutputSettings output = context.player.getOutputSettings();
  output.decodePriority = kNormalDecodePriority;
  output.reserved = {0, 0, 0, 0};

  settings = AppSettings{};
  // Set before the file is read, so a browser folder stored in the file replaces it.
  if (!context.firstBrowserFolder.empty()) settings.browserFolder = context.firstBrowserFolder;
  platform::ReadOutcome read;
  const bool valid = readSettingsFile(settingsPath(context.folder), settings, read);
  // Filled even when the read failed, so a caller can tell a missing file from one that cannot be
  // read.
  if (outcome) *outcome = read;
  keepInRange(settings);
  // Runs whether or not the file was valid. Without a valid file, the clamped defaults reach the
  // browser, the soft key and the Player.
  handOver(context, settings, output);
  return valid;
}

bool settingsFileFound(const std::u16string& folder) {
  return platform::nameExists(folder + std::u16string(kSettingsFileName));
}

bool saveSettings(const SettingsContext& context, AppSettings& settings, int* error) {
  const engine::OutputSettings output = context.player.getOutputSettings();
  settings.queueLengthMs = static_cast<uint32_t>(output.queueLengthMs);
  settings.prebufferPercent = static_cast<uint32_t>(output.prebufferPercent);
  // Only the exact low-priority value is saved as 1; any other priority is saved as normal.
  settings.lowPriority = output.decodePriority == kLowDecodePriority ? 1 : 0;
  settings.equalizer = context.player.getEqualizer();
  settings.browserFolder = context.ui.browserFolder();
  return platform::replaceFileAtomically(settingsPath(context.folder), encodeSettingsFile(settings),
                                         error);
}

void setLeftSoftKeyAction(AppSettings& settings, SettingsUi& ui, int32_t action) {
  settings.leftSoftKeyAction = action;
  ui.setLeftSoftKeyLabel(softKeyLabel(action));
}

}  // namespace qv::app
