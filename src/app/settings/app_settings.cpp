/*
 * Maps settings to what the rest of the program uses: the left soft key's label, the Player's
 * packed volume level, and a pass that resets out-of-range values read from disk.
 */
#include "app/settings/app_settings.h"

#include <algorithm>

namespace qv::app {

namespace {

constexpr std::array<std::u16string_view, kSoftKeyActionCount> kSoftKeyLabels{u"Exit", u"Minimize",
                                                                              u"Blank", u"Library"};

bool isEqualizerPosition(int32_t position) {
  return position >= 0 && position <= engine::kEqualizerMaxPosition;
}

}  // namespace

std::u16string_view softKeyLabel(int32_t action) {
  if (action < 0 || action >= kSoftKeyActionCount) return kSoftKeyLabels[0];
  return kSoftKeyLabels[static_cast<size_t>(action)];
}

uint32_t volumeLevel(int32_t percent) {
  // The clamp runs before the cast, so a negative percent becomes 0 rather than a huge unsigned
  // value. For 50 percent, 50 * 65535 / 100 = 32767 (0x7FFF), which packs to 0x7FFF7FFF; 100 gives
  // 0xFFFFFFFF.
  const auto level = static_cast<uint32_t>(std::clamp(percent, 0, kMaxVolume)) * 65535u / 100u;
  return (level << 16) | level;
}

// Resets each field from a default-built AppSettings, except the equalizer values, which go to the
// neutral position. prebufferPercent is unsigned, so it needs only an upper check.
void keepInRange(AppSettings& settings) {
  const AppSettings defaults;
  if (settings.sleepAction != static_cast<int32_t>(SleepAction::StopMusic) &&
      settings.sleepAction != static_cast<int32_t>(SleepAction::CloseApplication))
    settings.sleepAction = defaults.sleepAction;
  if (settings.prebufferPercent > kMaxPrebufferPercent)
    settings.prebufferPercent = defaults.prebufferPercent;
  if (settings.queueLengthMs < kMinQueueLengthMs || settings.queueLengthMs > kMaxQueueLengthMs)
    settings.queueLengthMs = defaults.queueLengthMs;
  if (settings.leftSoftKeyAction < 0 || settings.leftSoftKeyAction >= kSoftKeyActionCount)
    settings.leftSoftKeyAction = defaults.leftSoftKeyAction;
  if (settings.volume < 0 || settings.volume > kMaxVolume) settings.volume = defaults.volume;
  if (!isEqualizerPosition(settings.equalizer.preamp))
    settings.equalizer.preamp = engine::kEqualizerNeutral;
  for (int32_t& band : settings.equalizer.band)
    if (!isEqualizerPosition(band)) band = engine::kEqualizerNeutral;
}

}  // namespace qv::app
