#pragma once
// The user's settings as the program keeps them in memory between start-up and
// exit. The numeric part is stored in config.dat as a 76-byte record
// (settings_file.h); the two strings travel with it.
//
// Thread: user-interface thread only.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/player_types.h"

namespace qv::app {

enum class SleepAction : int32_t { StopMusic = 0, CloseApplication = 1 };

// What the main window's left soft key does.
enum class SoftKeyAction : int32_t { Exit = 0, Minimize = 1, Blank = 2, Library = 3 };
inline constexpr int32_t kSoftKeyActionCount = 4;

// The ranges the settings dialog and the volume controls keep to.
inline constexpr uint32_t kMinQueueLengthMs = engine::kMinChosenQueueLengthMs;
inline constexpr uint32_t kMaxQueueLengthMs = engine::kMaxChosenQueueLengthMs;
inline constexpr uint32_t kMaxPrebufferPercent = engine::kMaxPrebufferPercent;
inline constexpr int32_t kMaxVolume = 100;

// Decoding priority levels of OutputSettings::decodePriority.
inline constexpr int32_t kNormalDecodePriority = engine::kNormalDecodePriority;
inline constexpr int32_t kLowDecodePriority = engine::kLowDecodePriority;

inline constexpr std::u16string_view kDefaultBrowserFolder = u"/";
inline constexpr std::u16string_view kDefaultSkinFileName = u"default-240-320.sk2";

struct AppSettings {
  uint8_t lowPriority = 0;  // non-zero: the decoding thread runs at low priority
  int32_t sleepAction = static_cast<int32_t>(SleepAction::CloseApplication);
  uint32_t prebufferPercent = 50;
  uint32_t queueLengthMs = 1500;
  int32_t leftSoftKeyAction = static_cast<int32_t>(SoftKeyAction::Exit);
  uint8_t clearType = 0;            // non-zero: anti-aliased text
  uint8_t lockKeysInStandby = 0;    // non-zero: keys are ignored while the screen is blank
  uint8_t prevNextChangesSong = 0;  // non-zero: Previous/Next start the new entry while playing
  int32_t volume = kMaxVolume;      // percent
  engine::EqualizerSettings equalizer{};

  std::u16string browserFolder{kDefaultBrowserFolder};  // where the media browser opens
  std::u16string skinFileName{kDefaultSkinFileName};    // inside the skins folder

  bool operator==(const AppSettings&) const = default;
};

// The left soft key's label for an action; "Exit" for a value outside the table.
std::u16string_view softKeyLabel(int32_t action);

// The Player's packed stereo level for a volume in percent: the same 16-bit
// level v * 65535 / 100 for both channels. Values outside 0..100 are limited.
uint32_t volumeLevel(int32_t percent);

// Puts every number outside the range the program itself can produce back to
// its default, so that a damaged file cannot reach a table index, a level
// conversion or the output queue's allocation with a wild value.
void keepInRange(AppSettings& settings);

}  // namespace qv::app
