/*
 * Turns SDL game-controller and raw-joystick events into the program's InputEvents. open starts
 * SDL's subsystem, loads mappings, and opens each attached device as either a mapped controller or
 * a raw joystick, keyed by instance id. map then routes each event to button, axis or hat, and all
 * three end in padButtonInput, so both APIs give the same keys. axis and hat keep per-instance
 * held state so that only changes become presses and releases; close drops that state when a
 * device leaves.
 */
#include "platform/display/game_controller_input.h"

#include <SDL.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/system/files.h"

namespace qv::platform {

namespace {

// A stick or trigger counts as pressed beyond kPressAt and as let go below
// kReleaseAt, so a position near the threshold does not chatter.
constexpr int kPressAt = 16000;
// With these two values, a stick that reached 17000 stays held at 12000 and is let go at 7000,
// while one rising from rest is not pressed until 16000.
constexpr int kReleaseAt = 8000;

struct ControllerButton {
  SDL_GameControllerButton sdl;
  PadButton pad;
};
// Triggers are absent because SDL reports them as axes, handled as L2 and R2 in map.
constexpr std::array<ControllerButton, 14> kControllerButtons{{
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::Up},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::Down},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::Left},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::Right},
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::L1},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::R1},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Select},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    // Handhelds often map their menu button here.
    {SDL_CONTROLLER_BUTTON_MISC1, PadButton::Guide},
}};

// Indexed by the raw joystick's button number; map ignores buttons 9 and up.
constexpr std::array<PadButton, 9> kRawButtons{
    PadButton::A,  PadButton::B,      PadButton::X,     PadButton::Y,    PadButton::L1,
    PadButton::R1, PadButton::Select, PadButton::Start, PadButton::Guide};

struct HatBit {
  uint8_t bit;
  PadButton pad;
};
// Each bit is tested on its own, so a diagonal such as up plus left gives two presses.
constexpr std::array<HatBit, 4> kHatBits{{{SDL_HAT_UP, PadButton::Up},
                                          {SDL_HAT_DOWN, PadButton::Down},
                                          {SDL_HAT_LEFT, PadButton::Left},
                                          {SDL_HAT_RIGHT, PadButton::Right}}};

// The end of an axis held down after value, given the end held before.
int heldEnd(int before, int value) {
  // With before 1 and value 10000, the result is 1 (still held); with before 0 and value 10000, it
  // is 0; with before 1 and value -9000, it is 0, not -1, because the far end needs the full
  // kPressAt.
  if (value >= kPressAt) return 1;
  if (value <= -kPressAt) return -1;
  if (before > 0 && value >= kReleaseAt) return 1;
  if (before < 0 && value <= -kReleaseAt) return -1;
  return 0;
}

// The 1 passed to SDL makes it close rw itself; callers ignore the result, so a bad mapping source
// is simply skipped.
bool addMappings(const void* text, size_t size) {
  SDL_RWops* rw = SDL_RWFromConstMem(text, static_cast<int>(size));
  return rw && SDL_GameControllerAddMappingsFromRW(rw, 1) >= 0;
}

}  // namespace

// The swap happens before the key is chosen, so with swapped set, A yields kKeyBack and B yields
// KeyAction.
InputEvent padButtonInput(PadButton button, bool pressed, bool swapped) {
  if (swapped && button == PadButton::A)
    button = PadButton::B;
  else if (swapped && button == PadButton::B)
    button = PadButton::A;
  InputEvent in;
  in.kind = pressed ? InputEvent::Kind::Key : InputEvent::Kind::KeyUp;
  switch (button) {
    case PadButton::Up:
      in.key = KeyUp;
      break;
    case PadButton::Down:
      in.key = KeyDown;
      break;
    case PadButton::Left:
      in.key = KeyLeft;
      break;
    case PadButton::Right:
      in.key = KeyRight;
      break;
    case PadButton::A:
      in.key = KeyAction;
      break;
    case PadButton::B:
      in.key = kKeyBack;
      break;
    case PadButton::X:
      in.key = KeyShuffle;
      break;
    case PadButton::Y:
      in.key = KeyRepeat;
      break;
    case PadButton::L1:
      in.key = KeyPreviousEntry;
      break;
    case PadButton::R1:
      in.key = KeyNextEntry;
      break;
    case PadButton::L2:
      in.key = KeySeekBack;
      break;
    case PadButton::R2:
      in.key = KeySeekForward;
      break;
    case PadButton::Start:
      in.key = kKeySoftRight;
      break;
    case PadButton::Select:
      in.key = kKeySoftLeft;
      break;
    case PadButton::Guide:
      in.key = kKeyGuide;
      break;
  }
  // Only the four arrow keys repeat; every other pad key is a single press.
  in.repeats = in.key == KeyUp || in.key == KeyDown || in.key == KeyLeft || in.key == KeyRight;
  return in;
}

// Devices are closed before the subsystem is quit, and the subsystem is quit only if open started
// it.
GameControllerInput::~GameControllerInput() {
  for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
  for (auto& [id, j] : joysticks_) SDL_JoystickClose(j);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// A second call returns true without reading mappings again. An unreadable, empty or oversized
// mapping file is skipped silently.
bool GameControllerInput::open(std::u16string_view mappingFile) {
  if (started_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  started_ = true;
  std::vector<uint8_t> text;
  if (!mappingFile.empty() && readWholeFile(mappingFile, text, kMaxMappingFileBytes) &&
      !text.empty())
    addMappings(text.data(), text.size());
  // SDL read it at start-up already; again, so it wins over the file.
  if (const char* config = std::getenv("SDL_GAMECONTROLLERCONFIG"))
    addMappings(config, std::strlen(config));
  // Each device index goes into exactly one of the two maps.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i))
      openController(i);
    else
      openJoystick(i);
  }
  return true;
}

void GameControllerInput::openController(int deviceIndex) {
  const int32_t id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A negative id means SDL could not resolve the index. The count check keeps an instance that is
  // already open from being opened a second time.
  if (id < 0 || controllers_.count(id)) return;
  if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) controllers_[id] = c;
}

void GameControllerInput::openJoystick(int deviceIndex) {
  const int32_t id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A device already held as a controller is never also opened raw.
  if (id < 0 || joysticks_.count(id) || controllers_.count(id)) return;
  if (SDL_Joystick* j = SDL_JoystickOpen(deviceIndex)) joysticks_[id] = j;
}

// An unknown instance returns without appending anything.
void GameControllerInput::close(int32_t instance, std::vector<InputEvent>& out) {
  if (auto c = controllers_.find(instance); c != controllers_.end()) {
    SDL_GameControllerClose(c->second);
    controllers_.erase(c);
  } else if (auto j = joysticks_.find(instance); j != joysticks_.end()) {
    SDL_JoystickClose(j->second);
    joysticks_.erase(j);
  } else {
    return;
  }
  // A direction held on a pad that went away must stop repeating.
  for (PadButton b : {PadButton::Up, PadButton::Down, PadButton::Left, PadButton::Right})
    button(b, false, out);
  // Trigger entries are dropped without a release; L2 and R2 do not repeat, so none is needed.
  std::erase_if(axisHeld_, [instance](const auto& e) { return e.first.first == instance; });
  hatHeld_.erase(instance);
}

// A release of a non-repeating key is dropped because its Key was one-shot and nothing waits for
// it.
void GameControllerInput::button(PadButton b, bool pressed, std::vector<InputEvent>& out) const {
  const InputEvent in = padButtonInput(b, pressed, swapped_);
  // Only a repeating key needs its release.
  if (pressed || in.repeats) out.push_back(in);
}

void GameControllerInput::axis(int32_t instance, int axisIndex, int value, PadButton negative,
                               PadButton positive, std::vector<InputEvent>& out) {
  // The first motion of an axis creates its entry at 0, meaning nothing held.
  int& held = axisHeld_[{instance, axisIndex}];
  const int now = heldEnd(held, value);
  if (now == held) return;
  // Jumping straight from one end to the other releases the old end before pressing the new one.
  if (held != 0) button(held < 0 ? negative : positive, false, out);
  if (now != 0) button(now < 0 ? negative : positive, true, out);
  held = now;
}

void GameControllerInput::hat(int32_t instance, uint8_t value, std::vector<InputEvent>& out) {
  // The first event for an instance starts from 0, so every bit set in value counts as a new
  // press.
  uint8_t& held = hatHeld_[instance];
  for (const HatBit& h : kHatBits) {
    const bool was = held & h.bit, is = value & h.bit;
    if (was != is) button(h.pad, is, out);
  }
  held = value;
}

bool GameControllerInput::map(const SDL_Event& e, std::vector<InputEvent>& out) {
  // Before open succeeds, every event is left to the other mappers.
  if (!started_) return false;
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      openController(e.cdevice.which);
      return true;
    case SDL_JOYDEVICEADDED:
      if (!SDL_IsGameController(e.jdevice.which)) openJoystick(e.jdevice.which);
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_JOYDEVICEREMOVED:
      // The instance field differs by event type, so it is taken from the matching member.
      close(e.type == SDL_JOYDEVICEREMOVED ? e.jdevice.which : e.cdevice.which, out);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      // The loop does not stop at a match; GUIDE and MISC1 are distinct SDL values that both give
      // Guide.
      for (const ControllerButton& b : kControllerButtons)
        if (b.sdl == e.cbutton.button) button(b.pad, e.type == SDL_CONTROLLERBUTTONDOWN, out);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      switch (e.caxis.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
          axis(e.caxis.which, e.caxis.axis, e.caxis.value, PadButton::Left, PadButton::Right, out);
          break;
        case SDL_CONTROLLER_AXIS_LEFTY:
          axis(e.caxis.which, e.caxis.axis, e.caxis.value, PadButton::Up, PadButton::Down, out);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
          // A trigger only rises from zero, so both ends are L2; the same holds for R2 below.
          axis(e.caxis.which, e.caxis.axis, e.caxis.value, PadButton::L2, PadButton::L2, out);
          break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
          axis(e.caxis.which, e.caxis.axis, e.caxis.value, PadButton::R2, PadButton::R2, out);
          break;
        default:
          break;
      }
      return true;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      // A mapped pad reports its buttons a second time as a joystick.
      if (joysticks_.count(e.jbutton.which) && e.jbutton.button < kRawButtons.size())
        button(kRawButtons[e.jbutton.button], e.type == SDL_JOYBUTTONDOWN, out);
      return true;
    case SDL_JOYAXISMOTION:
      // Only the first stick, axes 0 and 1, is used on a raw joystick.
      if (joysticks_.count(e.jaxis.which) && e.jaxis.axis < 2)
        axis(e.jaxis.which, e.jaxis.axis, e.jaxis.value,
             e.jaxis.axis == 0 ? PadButton::Left : PadButton::Up,
             e.jaxis.axis == 0 ? PadButton::Right : PadButton::Down, out);
      return true;
    case SDL_JOYHATMOTION:
      if (joysticks_.count(e.jhat.which) && e.jhat.hat == 0) hat(e.jhat.which, e.jhat.value, out);
      return true;
    // Claimed without effect, so they are not passed on to the keyboard and mouse mapper.
    case SDL_JOYBALLMOTION:
    case SDL_CONTROLLERDEVICEREMAPPED:
    case SDL_CONTROLLERTOUCHPADDOWN:
    case SDL_CONTROLLERTOUCHPADMOTION:
    case SDL_CONTROLLERTOUCHPADUP:
    case SDL_CONTROLLERSENSORUPDATE:
    case SDL_JOYBATTERYUPDATED:
      return true;
    default:
      return false;
  }
}

}  // namespace qv::platform
