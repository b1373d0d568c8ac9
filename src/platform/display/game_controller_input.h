#pragma once
// Game controllers as device input (input_event.h): SDL's GameController API
// for pads it has a mapping for, the raw joystick for the others. Internal to
// the platform; user-interface thread.
//
//   D-pad, left stick, a raw pad's first hat -> arrows 37..40, repeated while held
//   A -> the action key 134          B -> kKeyBack (A and B trade places when swapped)
//   Start, Select -> right, left soft key
//   L1, R1 -> KeyPreviousEntry, KeyNextEntry
//   L2, R2 -> KeySeekBack, KeySeekForward
//   X, Y -> KeyShuffle, KeyRepeat
//   Guide (or the pad's menu button) -> kKeyGuide
//
// A raw joystick's buttons are taken in the order most pads report them:
// A, B, X, Y, L1, R1, Select, Start, Guide.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "platform/display/input_event.h"

union SDL_Event;
struct _SDL_GameController;
struct _SDL_Joystick;

namespace qv::platform {

// The mapping file is read whole, so it is refused beyond this size (SDL's
// community file is about half of it).
inline constexpr size_t kMaxMappingFileBytes = 1u << 20;

// What a button means, whichever API reported it.
enum class PadButton {
  Up,
  Down,
  Left,
  Right,
  A,
  B,
  X,
  Y,
  L1,
  R1,
  L2,
  R2,
  Start,
  Select,
  Guide,
};

// The device input of a pad button; swapped trades A and B.
InputEvent padButtonInput(PadButton button, bool pressed, bool swapped);

class GameControllerInput {
 public:
  GameControllerInput() = default;
  ~GameControllerInput();
  GameControllerInput(const GameControllerInput&) = delete;
  GameControllerInput& operator=(const GameControllerInput&) = delete;

  // Starts SDL's game-controller subsystem and opens the pads plugged in.
  // mappingFile (SDL's text format, may be missing) adds or corrects
  // mappings; SDL_GAMECONTROLLERCONFIG is applied after it, so it wins.
  // False when SDL cannot: the player then goes on without pads.
  bool open(std::u16string_view mappingFile);

  // True when event came from a pad (plugged in or out, a button, an axis);
  // what it means is appended to out.
  bool map(const SDL_Event& event, std::vector<InputEvent>& out);

  void setConfirmSwapped(bool swapped) { swapped_ = swapped; }

 private:
  void openController(int deviceIndex);
  void openJoystick(int deviceIndex);
  void close(int32_t instance, std::vector<InputEvent>& out);
  // An axis position as presses and releases of the buttons at its two ends.
  void axis(int32_t instance, int axisIndex, int value, PadButton negative, PadButton positive,
            std::vector<InputEvent>& out);
  void hat(int32_t instance, uint8_t value, std::vector<InputEvent>& out);
  void button(PadButton b, bool pressed, std::vector<InputEvent>& out) const;

  bool started_ = false;
  bool swapped_ = false;
  std::map<int32_t, _SDL_GameController*> controllers_;  // by joystick instance id
  std::map<int32_t, _SDL_Joystick*> joysticks_;          // pads without a mapping
  // Per instance and axis: -1, 0 or 1, the end held down.
  std::map<std::pair<int32_t, int>, int> axisHeld_;
  std::map<int32_t, uint8_t> hatHeld_;  // per raw instance: its first hat's last value
};

}  // namespace qv::platform
