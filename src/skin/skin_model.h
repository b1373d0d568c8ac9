#pragma once
// The loaded skin: the face's background and its off-screen copy, the
// elements laid over it, the list colours and metrics, and the icons. What an
// element's parameters and pictures mean is given by the layouts below.
//
// Thread: user-interface thread only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/graphics/surface.h"
#include "skin/skin_format.h"

namespace qv::skin {

// What an element is. Elements of other stored kinds, elements with fewer
// parameters than their kind uses, and art boxes whose p4 is not 0 are kept
// in their place (element indexes stay those of the file) as Ignored.
enum class ElementKind : int32_t {
  Button = 0,
  TextBox = 1,
  Wheel = 2,
  Slider = 3,
  ArtBox = 4,
  Ignored = -1,
};

// What a button or wheel button does on release. The same number selects the
// indicator that shows the button's active look. Other values do nothing.
enum class Command : int32_t {
  VolumeUp = 0,
  VolumeDown = 1,
  OpenSettings = 2,
  OpenBrowser = 3,
  Previous = 4,
  Next = 5,
  PlayPause = 6,
  Exit = 7,
  BlankScreen = 8,
  ToggleShuffle = 9,
  ToggleRepeat = 10,
  ShowPlaying = 11,
  OpenSleepMode = 12,
};
inline constexpr int32_t kCommandCount = 13;

// What turning a wheel's ring does.
enum class RingAction : int32_t {
  ChooseEntry = 0,
  Volume = 1,
  Seek = 2,  // only while a track is playing or paused
};

// Looks of a button picture, added to the index of its first picture.
enum class Look : int32_t { Normal = 0, Pressed = 1, Active = 2, ActivePressed = 3 };

// pressState values while a tap holds an element.
enum class PressState : int32_t {
  None = 0,
  Pressed = 1,  // a button, or a wheel's ring held
  WheelCentre = 2,
  WheelLeft = 3,
  WheelRight = 4,
};

// A picture of the skin. An absent picture, or one whose data is shorter than
// its rows need, is not loaded: its size is 0 x 0 and it draws nothing.
struct SkinBitmap {
  bool loaded = false;
  int width = 0;
  int height = 0;
  // width x height 5-5-5 pixels, top row first, bit 15 cleared.
  std::vector<uint16_t> pixels;
  // The same picture for drawing (5-6-5; magenta stays kMagenta565).
  platform::Surface surface;

  // From a stored record; not loaded when it cannot be decoded.
  static SkinBitmap fromFile(const SkinFileBitmap& stored);
  // The 5-5-5 pixel at (x, y); none outside the picture.
  std::optional<uint16_t> pixel555(int x, int y) const;
  // Whether (x, y) lies on the picture and is not magenta: the hit mask of a button.
  bool opaqueAt(int x, int y) const;
};

// Parameters of each kind by name. Coordinates are face pixels, origin top
// left. Indexes into the display tables and command numbers are passed on as
// stored: the code that looks them up checks their range.
struct ButtonLayout {
  int32_t left, top, width, height;  // the tap rectangle
  int32_t command;                   // also the indicator of the active look
};
struct TextBoxLayout {
  int32_t left, top, width, height;
  int32_t slot;        // TextSlot shown
  int32_t fontHeight;  // pixels
  uint32_t colour;     // 0x00BBGGRR
  int32_t horizontal;  // 1 centre, 2 right, else left
  int32_t vertical;    // 1 centre, 2 bottom, else top
  bool bold;
};
struct WheelLayout {
  int32_t centreX, centreY;
  int32_t radius;  // R; the control is the 2R x 2R square around the centre
  int32_t leftCommand, rightCommand, centreCommand;
  int32_t upperRing;  // RingAction when grabbed at or above the centre line
  int32_t lowerRing;  // RingAction when grabbed below it
  int32_t dotCircleRadius;
  int32_t dotCount;  // 0..kMaxWheelDots
  int32_t centreRadius;
  int32_t bandHalfHeight;  // half height of the band holding the left and right buttons
};
struct SliderLayout {
  int32_t left, top, width, height;
  bool thumb;     // draw b1 at the end of the filled part
  int32_t value;  // SliderValue shown and changed
};
struct ArtBoxLayout {
  int32_t left, top, width, height;
};

// Parameters each kind needs; an element with fewer is Ignored.
inline constexpr std::array<size_t, 5> kParamsByKind = {5, 10, 12, 6, 5};
// Dot counts beyond this are drawn as this many: a count read from the file
// must not drive a loop of billions of pictures.
inline constexpr int32_t kMaxWheelDots = 360;

// Picture indexes within an element.
namespace picture {
inline constexpr size_t ButtonNormal = 0;  // + Look; b0 is also the hit mask
inline constexpr size_t WheelFace = 0;
inline constexpr size_t WheelFaceHeld = 1;
inline constexpr size_t WheelCentre = 2;  // + Look
inline constexpr size_t WheelLeft = 6;    // + Look
inline constexpr size_t WheelRight = 10;  // + Look
inline constexpr size_t WheelDot = 14;
inline constexpr size_t SliderBar = 0;
inline constexpr size_t SliderThumb = 1;
}  // namespace picture

// Where a point lies on a wheel.
enum class WheelZone { Outside, Centre, Left, Right, Ring };

class SkinElement {
 public:
  SkinElement() = default;
  SkinElement(uint16_t storedKind, std::vector<int32_t> params, std::vector<SkinBitmap> bitmaps);

  ElementKind kind() const { return kind_; }
  uint16_t storedKind() const { return storedKind_; }

  size_t paramCount() const { return params_.size(); }
  // The stored parameter; 0 beyond the stored count.
  int32_t param(size_t index) const { return index < params_.size() ? params_[index] : 0; }
  size_t bitmapCount() const { return bitmaps_.size(); }
  // The stored picture; an absent one beyond the stored count.
  const SkinBitmap& bitmap(size_t index) const;

  // The named parameters; only for an element of that kind.
  ButtonLayout button() const;
  TextBoxLayout textBox() const;
  WheelLayout wheel() const;
  SliderLayout slider() const;
  ArtBoxLayout artBox() const;

  // Button hit test: inside the tap rectangle and on a pixel of b0 that is not magenta.
  bool buttonHit(int x, int y) const;
  // Wheel zones, by the distance from the centre rounded down to whole pixels.
  WheelZone wheelZone(int x, int y) const;
  // Rectangle hit test for sliders and art boxes: x in [p0, p0 + p2), y in [p1, p1 + p3).
  bool rectangleHit(int x, int y) const;

  // Set while a tap holds the element (PressState values); 0 at load.
  int32_t pressState = 0;
  // Rotation of a wheel's dots in radians, growing clockwise; 0 at load.
  double angle = 0.0;

 private:
  ElementKind kind_ = ElementKind::Ignored;
  uint16_t storedKind_ = 0;
  std::vector<int32_t> params_;
  std::vector<SkinBitmap> bitmaps_;
};

// Values used when the skin's tables are shorter than the program reads.
inline constexpr size_t kListColourCount = 10;
inline constexpr size_t kListMetricCount = 8;
extern const std::array<uint32_t, kListColourCount> kDefaultListColours;
extern const std::array<int32_t, kListMetricCount> kDefaultListMetrics;

// ListColours indexes.
namespace colour {
inline constexpr size_t Background = 0;
inline constexpr size_t Text = 1;
inline constexpr size_t TitleBackground = 2;
inline constexpr size_t TitleText = 3;
inline constexpr size_t SelectedFill = 4;  // also the menu panel's frame
inline constexpr size_t SelectedText = 5;
inline constexpr size_t Separator = 6;
inline constexpr size_t IconColumn = 8;
inline constexpr size_t CheckFill = 9;
}  // namespace colour

// ListMetrics indexes.
namespace metric {
inline constexpr size_t TitleHeight = 0;
inline constexpr size_t TitleFontHeight = 1;
inline constexpr size_t TitleBold = 2;  // bold when 1
inline constexpr size_t RowHeight = 3;  // also the width of the icon column
inline constexpr size_t ItemFontHeight = 4;
inline constexpr size_t ItemBold = 5;    // bold when 1
inline constexpr size_t ScrollMark = 7;  // colour 0x00BBGGRR of the scroll position mark
}  // namespace metric

// IconTable indexes the program names.
namespace icon {
inline constexpr int32_t Folder = 0;
inline constexpr int32_t Song = 1;
inline constexpr int32_t Arrow = 2;  // sub-menu arrow at the right end of a row
inline constexpr int32_t MediaBrowser = 3;
inline constexpr int32_t Equalizer = 4;
inline constexpr int32_t Shuffle = 5;
inline constexpr int32_t Repeat = 6;
inline constexpr int32_t SleepMode = 7;
inline constexpr int32_t Settings = 8;
inline constexpr int32_t About = 9;
inline constexpr int32_t BlankScreen = 10;
inline constexpr int32_t Exit = 11;
inline constexpr int32_t AddSong = 12;
inline constexpr int32_t AddFolder = 13;
inline constexpr int32_t AddSelection = 14;
inline constexpr int32_t CloseMenu = 15;
inline constexpr int32_t PlaySelected = 16;
inline constexpr int32_t AddAsNext = 17;
inline constexpr int32_t ContinueCurrent = 18;
inline constexpr int32_t BackToPreviousMenu = 19;
inline constexpr int32_t NoSubfolders = 20;
inline constexpr int32_t WithSubfolders = 21;
inline constexpr int32_t FolderOptions = 22;
inline constexpr int32_t SelectAll = 23;
inline constexpr int32_t SelectNone = 24;
inline constexpr int32_t InvertSelection = 25;
inline constexpr int32_t PlainEntry = 26;
inline constexpr int32_t PlayingEntry = 27;
inline constexpr int32_t CurrentEntry = 28;
inline constexpr int32_t DeleteSelected = 29;
inline constexpr int32_t MoveTo = 30;
inline constexpr int32_t DeleteChecked = 31;
inline constexpr int32_t ClearPlaylist = 32;
inline constexpr int32_t MoveBefore = 33;
inline constexpr int32_t MoveAfter = 34;
inline constexpr int32_t Swap = 35;
inline constexpr int32_t CancelMove = 36;
inline constexpr int32_t SkinFile = 37;
inline constexpr int32_t SkinSelector = 38;
inline constexpr int32_t Count = 39;
}  // namespace icon

class Skin {
 public:
  Skin() = default;
  // The model of a parsed file: pictures decoded, the face buffer made from
  // the background, pressState and angle 0.
  explicit Skin(const SkinFile& file);
  Skin(Skin&&) = default;
  Skin& operator=(Skin&&) = default;

  // Whether the skin has a face: its background picture is loaded. A file
  // without one is refused by the loader, so a loaded skin always has one.
  bool hasFace() const { return background_.loaded; }
  int faceWidth() const { return background_.width; }
  int faceHeight() const { return background_.height; }
  const SkinBitmap& background() const { return background_; }
  // The background with the sliders and album art drawn into it.
  platform::Surface& faceBuffer() { return faceBuffer_; }
  const platform::Surface& faceBuffer() const { return faceBuffer_; }

  size_t elementCount() const { return elements_.size(); }
  SkinElement& element(size_t index) { return elements_[index]; }
  const SkinElement& element(size_t index) const { return elements_[index]; }

  // The stored entry, or the default for indexes the table does not reach (0
  // beyond the defaults).
  uint32_t listColour(size_t index) const;
  int32_t listMetric(size_t index) const;
  size_t listColourCount() const { return listColours_.size(); }
  size_t listMetricCount() const { return listMetrics_.size(); }

  // Icons are drawn as the top-left S x S pixels of their picture.
  int iconSize() const { return iconSize_; }
  size_t iconCount() const { return icons_.size(); }
  // Null for an index at or beyond the count and for a picture that is not loaded.
  const SkinBitmap* icon(int32_t index) const;

 private:
  SkinBitmap background_;
  platform::Surface faceBuffer_;
  std::vector<SkinElement> elements_;
  std::vector<uint32_t> listColours_;
  std::vector<int32_t> listMetrics_;
  int iconSize_ = 0;
  std::vector<SkinBitmap> icons_;
};

}  // namespace qv::skin
