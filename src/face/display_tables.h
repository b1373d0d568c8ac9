#pragma once
// Names of the display tables that the skin's elements are bound to, and the
// redraw flags that name groups of elements to repaint. The numbers are the
// indexes skin files store, so they never change.

#include <cstdint>

namespace qv::face {

inline constexpr int32_t kTextSlotCount = 20;
inline constexpr int32_t kSliderValueCount = 20;
inline constexpr int32_t kIndicatorCount = 40;

// Strings shown by text boxes. Slots not named here exist but nothing fills them.
enum class TextSlot : int32_t {
  TitleText = 0,
  ArtistText = 1,
  VolumeText = 2,
  ElapsedText = 3,
  RemainingText = 4,
  ClockText = 5,
};

// Values 0..1 shown by sliders.
enum class SliderValue : int32_t {
  ProgressValue = 0,
  VolumeValue = 1,
};

// Flags that switch buttons and wheel buttons to their active look. An
// indicator shares its number with the command of the buttons it lights.
enum class Indicator : int32_t {
  AtFirst = 4,
  AtLast = 5,
  Playing = 6,
  ShuffleOn = 9,
  RepeatOn = 10,
  SleepOn = 12,
};

// Groups of elements to repaint at the next paint; no flag at all means the whole face.
namespace redraw {
inline constexpr uint32_t HeldWheel = 0x001;
inline constexpr uint32_t TitleTexts = 0x002;  // title and artist text boxes
inline constexpr uint32_t HeldButton = 0x004;
inline constexpr uint32_t Volume = 0x008;
inline constexpr uint32_t Position = 0x010;          // progress slider, elapsed and remaining
inline constexpr uint32_t ChangedIndicator = 0x040;  // elements bound to the changed indicator
inline constexpr uint32_t Clock = 0x080;
inline constexpr uint32_t PlaylistControls = 0x100;  // Previous, Next and PlayPause controls
inline constexpr uint32_t ArtBoxes = 0x200;
}  // namespace redraw

}  // namespace qv::face
