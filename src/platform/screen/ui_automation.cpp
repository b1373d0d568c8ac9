#include "platform/screen/ui_automation.h"

#include <SDL.h>

#include "platform/graphics/png_writer.h"
#include "platform/screen/ui_session.h"
#include "platform/screen/window_system.h"

namespace qv::platform {

namespace {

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

}  // namespace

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

void advanceTime(ManualClock& clock, uint64_t ms) {
  UiSession* s = UiSession::current();
  const uint64_t target = clock.nowMs() + ms;
  while (s) {
    const auto due = s->timers().nextDue();
    if (!due || *due > target) break;
    if (*due > clock.nowMs()) clock.set(*due);
    pumpMessages();
  }
  clock.set(target);
  pumpMessages();
}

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
  return s && savePng(s->screen().readBack(), path);
}

}  // namespace qv::platform
