#include "app/settings/settings_store.h"

#include <algorithm>
#include <vector>

#include "app/settings/settings_file.h"
#include "platform/system/files.h"

namespace qv::app {

namespace {

std::u16string settingsPath(const SettingsContext& context) {
  return context.folder + std::u16string(kSettingsFileName);
}

// Reads no more than the longest layout: whatever follows it is ignored.
bool readSettingsFile(const std::u16string& path, AppSettings& settings) {
  platform::File file = platform::File::openForReading(path);
  if (!file) return false;
  const int64_t size = file.size();
  std::vector<uint8_t> bytes(
      size < 0 ? kMaxSettingsFileBytes
               : static_cast<size_t>(std::min<int64_t>(size, kMaxSettingsFileBytes)));
  const int64_t got = file.read(bytes.data(), bytes.size());
  if (got < 0) return false;
  bytes.resize(static_cast<size_t>(got));
  return decodeSettingsFile(bytes, settings);
}

void handOver(const SettingsContext& context, AppSettings& settings,
              engine::OutputSettings output) {
  context.ui.setBrowserFolder(settings.browserFolder);
  setLeftSoftKeyAction(settings, context.ui, settings.leftSoftKeyAction);
  context.player.setEqualizer(settings.equalizer);
  output.decodePriority = settings.lowPriority ? kLowDecodePriority : kNormalDecodePriority;
  output.queueLengthMs = static_cast<int32_t>(settings.queueLengthMs);
  output.prebufferPercent = static_cast<int32_t>(settings.prebufferPercent);
  context.player.setOutputSettings(output);
  context.player.setVolume(volumeLevel(settings.volume));
}

}  // namespace

bool loadSettings(const SettingsContext& context, AppSettings& settings) {
  engine::OutputSettings output = context.player.getOutputSettings();
  output.decodePriority = kNormalDecodePriority;
  output.reserved = {0, 0, 0, 0};

  settings = AppSettings{};
  if (!context.firstBrowserFolder.empty()) settings.browserFolder = context.firstBrowserFolder;
  const bool valid = readSettingsFile(settingsPath(context), settings);
  keepInRange(settings);
  handOver(context, settings, output);
  return valid;
}

bool settingsFileFound(const std::u16string& folder) {
  return platform::nameExists(folder + std::u16string(kSettingsFileName));
}

bool saveSettings(const SettingsContext& context, AppSettings& settings) {
  const engine::OutputSettings output = context.player.getOutputSettings();
  settings.queueLengthMs = static_cast<uint32_t>(output.queueLengthMs);
  settings.prebufferPercent = static_cast<uint32_t>(output.prebufferPercent);
  settings.lowPriority = output.decodePriority == kLowDecodePriority ? 1 : 0;
  settings.equalizer = context.player.getEqualizer();
  settings.browserFolder = context.ui.browserFolder();
  return platform::replaceFileAtomically(settingsPath(context), encodeSettingsFile(settings));
}

void setLeftSoftKeyAction(AppSettings& settings, SettingsUi& ui, int32_t action) {
  settings.leftSoftKeyAction = action;
  ui.setLeftSoftKeyLabel(softKeyLabel(action));
}

}  // namespace qv::app
