/*
 * Lets tests and tools drive the open user interface. Stylus input is posted straight to the
 * session's queue, while mouse, key and text input are pushed into the screen's event queue and
 * followed by a wake-up of the loop. Virtual pads are made through SDL's joystick layer and kept
 * in a table by id. advanceTime steps a ManualClock to each due timer or key repeat in turn and
 * pumps at every stop. The screen readers return or save either the composed screen or the pixels
 * read back from the window.
 */
#include "platform/screen/ui_automation.h"

#include <SDL.h>

#include <map>

#include "platform/graphics/png_writer.h"
#include "platform/screen/ui_session.h"
#include "platform/screen/window_system.h"

namespace qv::platform {

namespace {

// Maps each DeviceKey to its SDL keycode. SDLK_UNKNOWN after the switch covers a value outside the
// listed members.
int sdlKey(DeviceKey key) {
  switch (key) {
    case DeviceKey::Left:
      return SDLK_LEFT;
    case DeviceKey::Up:
      return SDLK_UP;
    case DeviceKey::Right:
      return SDLK_RIGHT;
    case DeviceKey::Down:
      return SDLK_DOWN;
    case DeviceKey::Return:
      return SDLK_RETURN;
    case DeviceKey::KeypadEnter:
      return SDLK_KP_ENTER;
    case DeviceKey::F1:
      return SDLK_F1;
    case DeviceKey::F2:
      return SDLK_F2;
    case DeviceKey::Escape:
      return SDLK_ESCAPE;
    case DeviceKey::F12:
      return SDLK_F12;
    case DeviceKey::A:
      return SDLK_a;
    case DeviceKey::Digit1:
      return SDLK_1;
  }
  return SDLK_UNKNOWN;
}

// Virtual pads by id; the user-interface thread only.
struct VirtualPad {
  SDL_Joystick* joystick = nullptr;
  // Set when the pad was described as a GameController, so setPadButton uses SDL's controller
  // button and axis numbers instead of the raw button order and the hat.
  bool mapped = false;
};
// Ids start at 1 and only increase, so a detached pad's id is never handed out again.
std::map<int, VirtualPad> g_pads;
int g_nextPad = 1;

// A raw pad's button index for b (the order GameControllerInput assumes), -1 for none.
int rawButton(PadButton b) {
  switch (b) {
    case PadButton::A:
      return 0;
    case PadButton::B:
      return 1;
    case PadButton::X:
      return 2;
    case PadButton::Y:
      return 3;
    case PadButton::L1:
      return 4;
    case PadButton::R1:
      return 5;
    case PadButton::Select:
      return 6;
    case PadButton::Start:
      return 7;
    case PadButton::Guide:
      return 8;
    default:
      return -1;
  }
}

// The SDL controller button for b on a mapped pad. L2 and R2 get -1 here because setPadButton
// drives them as trigger axes instead.
int mappedButton(PadButton b) {
  switch (b) {
    case PadButton::Up:
      return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case PadButton::Down:
      return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case PadButton::Left:
      return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case PadButton::Right:
      return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    case PadButton::A:
      return SDL_CONTROLLER_BUTTON_A;
    case PadButton::B:
      return SDL_CONTROLLER_BUTTON_B;
    case PadButton::X:
      return SDL_CONTROLLER_BUTTON_X;
    case PadButton::Y:
      return SDL_CONTROLLER_BUTTON_Y;
    case PadButton::L1:
      return SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
    case PadButton::R1:
      return SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;
    case PadButton::Start:
      return SDL_CONTROLLER_BUTTON_START;
    case PadButton::Select:
      return SDL_CONTROLLER_BUTTON_BACK;
    case PadButton::Guide:
      return SDL_CONTROLLER_BUTTON_GUIDE;
    default:
      return -1;
  }
}

// The hat direction bit for a d-pad button on a raw pad. Any other button gets 0, which makes
// setPadButton fall through to rawButton.
uint8_t hatBit(PadButton b) {
  switch (b) {
    case PadButton::Up:
      return SDL_HAT_UP;
    case PadButton::Down:
      return SDL_HAT_DOWN;
    case PadButton::Left:
      return SDL_HAT_LEFT;
    case PadButton::Right:
      return SDL_HAT_RIGHT;
    default:
      return 0;
  }
}

// Nudges the session's loop when one is open, so a pad change made outside the loop is noticed
// without waiting for a timer.
void wake() {
  if (UiSession* s = UiSession::current()) s->wakeLoop();
}

}  // namespace

namespace {

// A mapped pad exposes every SDL controller axis and button. A raw one has two axes, nine buttons
// (indices 0 to 8, matching rawButton) and one hat. The device is opened so that its handle and
// instance can be used later. On failure -1 is returned and no id is consumed.
int attachPad(bool mapped, uint16_t vendor, uint16_t product) {
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.vendor_id = vendor;
  desc.product_id = product;
  if (mapped) {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
  } else {
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 9;
    desc.nhats = 1;
    desc.name = "Virtual joystick";
  }
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) return -1;
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (!joystick) return -1;
  // Triggers rest at the bottom of their range, as real ones do.
  if (mapped) {
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
  }
  // The id is taken only after the joystick opened, so a failed attach leaves no gap in the ids.
  const int id = g_nextPad++;
  g_pads[id] = {joystick, mapped};
  wake();
  return id;
}

}  // namespace

int attachVirtualPad(bool mapped) {
  return attachPad(mapped, 0, 0);
}

int attachUnknownPad() {
  // Always a raw joystick, with fixed nonzero vendor and product ids instead of the zeros that
  // attachVirtualPad passes.
  return attachPad(false, 0x1209, 0x5156);
}

std::string padGuid(int pad) {
  const auto p = g_pads.find(pad);
  if (p == g_pads.end()) return {};
  // 33 bytes hold SDL's 32 hex digits plus the terminator.
  char text[33] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(p->second.joystick), text, sizeof(text));
  return text;
}

void setPadButton(int pad, PadButton button, bool down) {
  const auto p = g_pads.find(pad);
  if (p == g_pads.end()) return;
  SDL_Joystick* j = p->second.joystick;
  if (p->second.mapped) {
    // On a mapped pad, L2 and R2 swing a trigger axis between the axis minimum and maximum. Other
    // buttons without a controller number are ignored.
    if (button == PadButton::L2 || button == PadButton::R2)
      SDL_JoystickSetVirtualAxis(j,
                                 button == PadButton::L2 ? SDL_CONTROLLER_AXIS_TRIGGERLEFT
                                                         : SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
                                 down ? SDL_JOYSTICK_AXIS_MAX : SDL_JOYSTICK_AXIS_MIN);
    else if (const int b = mappedButton(button); b >= 0)
      SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
  } else if (const uint8_t bit = hatBit(button)) {
    // The hat holds one direction at a time. Pressing Up then Left shows Left, and releasing
    // either one centres the hat.
    SDL_JoystickSetVirtualHat(j, 0, down ? bit : SDL_HAT_CENTERED);
  } else if (const int b = rawButton(button); b >= 0) {
    SDL_JoystickSetVirtualButton(j, b, down ? 1 : 0);
  }
  wake();
}

void detachVirtualPad(int pad) {
  const auto p = g_pads.find(pad);
  if (p == g_pads.end()) return;
  // The instance id is read before the handle is closed. The device index is then found by
  // scanning, since indices are positions in SDL's device list, not fixed ids.
  const SDL_JoystickID instance = SDL_JoystickInstanceID(p->second.joystick);
  SDL_JoystickClose(p->second.joystick);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
  g_pads.erase(p);
  wake();
}

uint64_t presentCount() {
  UiSession* s = UiSession::current();
  return s ? s->screen().presents() : 0;
}

void injectStylus(StylusPhase phase, Point screenPixel) {
  UiSession* s = UiSession::current();
  if (!s) return;
  InputEvent in;
  in.kind = phase == StylusPhase::Down   ? InputEvent::Kind::StylusDown
            : phase == StylusPhase::Move ? InputEvent::Kind::StylusMove
                                         : InputEvent::Kind::StylusUp;
  in.point = screenPixel;
  s->postInput(in);
}

void injectMouse(StylusPhase phase, int windowX, int windowY) {
  UiSession* s = UiSession::current();
  if (!s) return;
  s->screen().pushMouse(static_cast<int>(phase), windowX, windowY);
  s->wakeLoop();
}

void injectKey(DeviceKey key) {
  UiSession* s = UiSession::current();
  if (!s) return;
  s->screen().pushKey(sdlKey(key));
  s->wakeLoop();
}

void injectText(const std::string& utf8) {
  UiSession* s = UiSession::current();
  if (!s) return;
  s->screen().pushText(utf8);
  s->wakeLoop();
}

// target is fixed before the loop starts. Example: with the clock at 1000, ms of 500 and timers
// due at 1200 and 1400, the clock is set to 1200 and pumped, then to 1400 and pumped. Nothing is
// due by 1500, so the final set and pump happen at 1500. A due time already past leaves the clock
// where it is and just pumps.
void advanceTime(ManualClock& clock, uint64_t ms) {
  UiSession* s = UiSession::current();
  const uint64_t target = clock.nowMs() + ms;
  while (s) {
    const auto due = s->nextDue();
    if (!due || *due > target) break;
    if (*due > clock.nowMs()) clock.set(*due);
    pumpMessages();
  }
  clock.set(target);
  pumpMessages();
}

// With no session open, a static empty Surface is returned so that the reference stays valid.
const Surface& composedScreen() {
  static const Surface none;
  UiSession* s = UiSession::current();
  return s ? s->composedScreen() : none;
}

bool saveScreenPng(const std::string& path) {
  return savePng(composedScreen(), path);
}

bool saveWindowPng(const std::string& path) {
  UiSession* s = UiSession::current();
  // False with no session; otherwise whatever savePng reports for the pixels read back from the
  // window.
  return s && savePng(s->screen().readBack(), path);
}

}  // namespace qv::platform
