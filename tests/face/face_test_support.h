#pragma once
// A small face made in code with every element kind, and a FaceActions that
// records what the face asks for.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "face/face.h"
#include "face/track_tags.h"
#include "platform/graphics/colour.h"
#include "platform/graphics/surface.h"
#include "skin/skin_builders.h"
#include "skin/skin_model.h"

namespace qv::test {

inline constexpr int kFaceWidth = 160;
inline constexpr int kFaceHeight = 120;

// 5-5-5 colours of the pictures, all distinct.
inline constexpr uint16_t kBackground555 = 0x0C63;  // dark grey
inline constexpr uint16_t kLooks555[4] = {0x7C00, 0x03E0, 0x001F,
                                          0x7FE0};   // normal, pressed, active, both
inline constexpr uint16_t kUnderButton555 = 0x03FF;  // the button under the corner
inline constexpr uint16_t kWheelFace555 = 0x2529;
inline constexpr uint16_t kWheelHeld555 = 0x5294;
inline constexpr uint16_t kDot555 = 0x7FFF;
inline constexpr uint16_t kBar555 = 0x6318;
inline constexpr uint16_t kThumb555 = 0x7E00;

// The title texts of an entry into the face's tables, by the rule the
// playlist uses (face::titleTexts).
inline void showTitleTexts(face::Face& face, std::optional<std::u16string_view> entryPath) {
  const face::TrackName name = face::titleTexts(entryPath);
  face.setText(face::TextSlot::TitleText, name.title);
  face.setText(face::TextSlot::ArtistText, name.artist);
}

inline platform::Colour colour555(uint16_t c) {
  return platform::unpack565(platform::pixel555To565(c));
}

// Element indexes of the face.
namespace el {
inline constexpr size_t PlayPause =
    0;  // button at (10, 10), 12 x 12, magenta 3 x 3 top-left corner
inline constexpr size_t UnderCorner = 1;  // VolumeUp button at (4, 4), 8 x 8, under that corner
inline constexpr size_t Shuffle = 2;      // ToggleShuffle button at (30, 80), 10 x 10
inline constexpr size_t Title = 3;
inline constexpr size_t Artist = 4;
inline constexpr size_t VolumeText = 5;
inline constexpr size_t Elapsed = 6;
inline constexpr size_t Remaining = 7;
inline constexpr size_t Clock = 8;
inline constexpr size_t Progress = 9;      // slider (5, 100) 50 x 6, thumb 4 x 10
inline constexpr size_t Volume = 10;       // slider (60, 100) 40 x 6, no thumb
inline constexpr size_t Art = 11;          // art box (5, 40) 12 x 12
inline constexpr size_t Wheel = 12;        // centre (130, 90), R 25
inline constexpr size_t OtherSlider = 13;  // slider bound to value 2 at (5, 112), 50 x 6
inline constexpr size_t UnderSlider = 14;  // button under the progress slider, (5, 100) 10 x 6
}  // namespace el

inline constexpr int kWheelX = 130, kWheelY = 90, kWheelR = 25;

inline skin::SkinFileBitmap lookPicture(int width, int height, uint16_t colour, int corner = 0) {
  return makePicture(
      static_cast<uint16_t>(width), static_cast<uint16_t>(height),
      [=](int x, int y) { return x < corner && y < corner ? skin::kMagenta555 : colour; });
}

inline std::vector<skin::SkinFileBitmap> buttonLooks(int width, int height, int corner = 0) {
  std::vector<skin::SkinFileBitmap> looks;
  for (uint16_t c : kLooks555) looks.push_back(lookPicture(width, height, c, corner));
  return looks;
}

inline skin::SkinFileElement textBox(int left, int top, int width, int height, int slot) {
  return {1, {}, {left, top, width, height, slot, 11, 0x00FFFFFF, 0, 0, 0}};
}

// upperRing and lowerRing are RingAction numbers.
inline skin::SkinFile faceSkinFile(int32_t upperRing = 1, int32_t lowerRing = 0) {
  skin::SkinFile file;
  file.background = solidPicture(kFaceWidth, kFaceHeight, kBackground555);
  file.elements.push_back({0, buttonLooks(12, 12, 3), {10, 10, 12, 12, 6}});
  file.elements.push_back({0, {solidPicture(8, 8, kUnderButton555), {}, {}, {}}, {4, 4, 8, 8, 0}});
  file.elements.push_back({0, buttonLooks(10, 10), {30, 80, 10, 10, 9}});
  file.elements.push_back(textBox(30, 5, 70, 14, 0));
  file.elements.push_back(textBox(30, 20, 70, 14, 1));
  file.elements.push_back(textBox(110, 5, 45, 14, 2));
  file.elements.push_back(textBox(110, 20, 45, 14, 3));
  file.elements.push_back(textBox(110, 35, 45, 14, 4));
  file.elements.push_back(textBox(50, 40, 45, 14, 5));
  file.elements.push_back(
      {3, {solidPicture(50, 6, kBar555), solidPicture(4, 10, kThumb555)}, {5, 100, 50, 6, 1, 0}});
  file.elements.push_back({3, {solidPicture(40, 6, kBar555), {}}, {60, 100, 40, 6, 0, 1}});
  file.elements.push_back({4, {}, {5, 40, 12, 12, 0}});
  std::vector<skin::SkinFileBitmap> wheel;
  const int d = 2 * kWheelR;
  const auto disc = [d](uint16_t colour) {
    return makePicture(static_cast<uint16_t>(d), static_cast<uint16_t>(d), [=](int x, int y) {
      const double dx = x + 0.5 - d / 2.0, dy = y + 0.5 - d / 2.0;
      return dx * dx + dy * dy < (d / 2.0) * (d / 2.0) ? colour : skin::kMagenta555;
    });
  };
  wheel.push_back(disc(kWheelFace555));
  wheel.push_back(disc(kWheelHeld555));
  for (uint16_t c : kLooks555) wheel.push_back(solidPicture(16, 16, c));  // centre, radius 8
  for (uint16_t c : kLooks555) wheel.push_back(solidPicture(6, 10, c));   // left, band 5
  for (uint16_t c : kLooks555) wheel.push_back(solidPicture(6, 10, c));   // right
  wheel.push_back(solidPicture(3, 3, kDot555));
  file.elements.push_back(
      {2, wheel, {kWheelX, kWheelY, kWheelR, 4, 5, 6, upperRing, lowerRing, 20, 8, 8, 5}});
  file.elements.push_back({3, {solidPicture(50, 6, kBar555), {}}, {5, 112, 50, 6, 0, 2}});
  file.elements.push_back({0, buttonLooks(10, 6), {5, 100, 10, 6, 10}});
  file.listColours = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  file.listMetrics = {20, 12, 1, 22, 11, 0, 0, 0};
  return file;
}

// Records every call; reads come from the public fields.
class FakeActions : public face::FaceActions {
 public:
  engine::PlayerState playerState() const override { return state; }
  int32_t playerPosition() override { return position; }
  int32_t playerDuration() override { return duration; }
  int32_t volume() const override { return storedVolume; }
  int32_t entryCount() const override { return count; }
  int32_t currentEntry() const override { return current; }

  void runCommand(int32_t command) override { commands.push_back(command); }
  void setPlayerVolume(int32_t percent) override { playerVolumes.push_back(percent); }
  void setVolume(int32_t percent) override {
    storedVolume = percent;
    storedVolumes.push_back(percent);
  }
  void seek(int32_t ms) override { seeks.push_back(ms); }
  void stopPositionTimer() override { positionTimer = false; }
  void startPositionTimer() override { positionTimer = true; }
  void chooseEntry(int32_t index) override {
    current = index;
    chosen.push_back(index);
  }
  void repaint() override { ++repaints; }

  engine::PlayerState state = engine::PlayerState::Stopped;
  int32_t position = 0;
  int32_t duration = 0;
  int32_t storedVolume = 50;
  int32_t count = 0;
  int32_t current = 0;

  std::vector<int32_t> commands;
  std::vector<int32_t> playerVolumes;
  std::vector<int32_t> storedVolumes;
  std::vector<int32_t> seeks;
  std::vector<int32_t> chosen;
  bool positionTimer = true;
  int repaints = 0;
};

// The skin, the recorder and the face over them.
struct FaceFixture {
  explicit FaceFixture(const skin::SkinFile& file = faceSkinFile()) : skin(file) {}
  skin::Skin skin;
  FakeActions actions;
  face::Face face{skin, actions};

  skin::SkinElement& element(size_t index) { return skin.element(index); }
  uint32_t flags() const { return face.display().redrawState().flags; }
};

// A point on the circle of radius r around the wheel's centre at angle a
// (radians, clockwise from 3 o'clock on screen), rounded to pixels.
inline platform::Point onWheel(double a, double r = 18) {
  return {kWheelX + static_cast<int>(std::lround(r * std::cos(a))),
          kWheelY + static_cast<int>(std::lround(r * std::sin(a)))};
}

}  // namespace qv::test
