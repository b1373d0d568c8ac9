#pragma once
// Names of the display tables that the skin's elements are bound to, and the
// redraw flags that name groups of elements to repaint. The numbers are the
// indexes skin files store, so they never change.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The tables the skin's elements show. Created empty; the rest of the program
// fills them, the face reads them when it paints.
//
// Thread: user-interface thread only.
class DisplayTables {
 public:
  // Every text empty, every value 0, every flag off.
  void clear();

  // Reads take the number a skin stores; numbers outside a table read as an
  // empty text, 0 and off.
  const std::u16string& text(int32_t slot) const;
  const std::u16string& text(TextSlot slot) const { return text(static_cast<int32_t>(slot)); }
  double sliderValue(int32_t index) const;
  double sliderValue(SliderValue index) const { return sliderValue(static_cast<int32_t>(index)); }
  bool indicator(int32_t index) const;
  bool indicator(Indicator which) const { return indicator(static_cast<int32_t>(which)); }

  // Stores only; nothing is drawn.
  void setText(TextSlot slot, std::u16string_view text);
  void setSliderValue(SliderValue index, double value);
  void setIndicator(Indicator which, bool on);

 private:
  std::array<std::u16string, kTextSlotCount> texts_;
  std::array<double, kSliderValueCount> values_{};
  std::array<bool, kIndicatorCount> indicators_{};
};

// What the next paint of the face repaints.
struct RedrawState {
  // redraw:: bits collected since the last paint; none means the whole face.
  uint32_t flags = 0;
  // Bit n set: redraw::ChangedIndicator repaints the buttons and wheels bound
  // to Indicator n. A set rather than one number, so that two indicators
  // changed between paints are both repainted.
  uint64_t changedIndicators = 0;
  // Forces a whole-face paint: set on activation, on background erase and
  // when the menu closes.
  bool fullRedrawPending = true;
};

}  // namespace qv::face
