// Device input to window messages: the stylus goes to what it went down on
// (the bars, or the active window in client pixels) until it is lifted; keys
// go to the active window. A dark display swallows the tap that wakes it, and
// a screen with no window shown the key or tap that brings one back. A pad's
// held direction repeats here, on the loop's clock.

#include "platform/chrome/chrome_bars.h"
#include "platform/screen/ui_session.h"
#include "platform/screen/window_messages.h"

namespace qv::platform {

void UiSession::route(const InputEvent& in) {
  if (lockedWhileDark(in)) return;
  if (in.kind == InputEvent::Kind::KeyUp || in.repeats) keyHeld(in);
  if (in.kind == InputEvent::Kind::KeyUp) return;
  if (routeToMenu(in)) return;
  if (restoreOnInput(in)) return;
  switch (in.kind) {
    case InputEvent::Kind::StylusDown:
      stylusDown(in.point);
      break;
    case InputEvent::Kind::StylusMove:
      stylusMove(in.point);
      break;
    case InputEvent::Kind::StylusUp:
      stylusUp(in.point);
      break;
    case InputEvent::Kind::Key:
      key(in.key);
      break;
    case InputEvent::Kind::KeyUp:
      break;
    case InputEvent::Kind::Text:
      windows_->send(windows_->active(), MsgChar, in.unit, 0);
      break;
    case InputEvent::Kind::CloseProgram:
      if (const Window main = windows_->main(); main != kNoWindow)
        windows_->send(main, MsgClose, 0, 0);
      else
        queue_->post({QueuedItem::Kind::Quit, kNoWindow, MsgQuit, 0, 0, {}});
      break;
    case InputEvent::Kind::Restored:
      windows_->restoreTop();
      screenDirty_ = true;
      presentWhole_ = true;
      break;
    case InputEvent::Kind::Exposed:
      screenDirty_ = true;
      presentWhole_ = true;
      break;
  }
}

// A minimized window comes back only when the desktop restores its window,
// which a full-screen panel or a desktop without a window manager never does:
// there the player would stay out of reach. So while no window is shown, a
// key or a tap restores the minimized one and is not passed on, as a dark
// display wakes.
bool UiSession::restoreOnInput(const InputEvent& in) {
  const bool press =
      in.kind == InputEvent::Kind::Key || (in.kind == InputEvent::Kind::StylusDown && displayOn_);
  if (!press || windows_->active() != kNoWindow) return false;
  if (windows_->restoreTop() == kNoWindow) return false;
  screen_->raise();
  if (in.kind == InputEvent::Kind::StylusDown) capture_ = Capture::Swallowed;
  return true;
}

void UiSession::stylusDown(Point p) {
  capture_ = Capture::None;
  if (!displayOn_) {
    setDisplayPower(true);
    capture_ = Capture::Swallowed;
    return;
  }
  const Rect nav = navigationBarRect();
  const Rect bar = softKeyBarRect();
  if (nav.contains(p)) {
    if (closeButtonRect(nav).contains(p)) {
      capture_ = Capture::CloseButton;
      closePressed_ = true;
      screenDirty_ = true;
    }
    return;
  }
  if (bar.contains(p)) {
    const WindowRecord* r = windows_->find(windows_->active());
    const int key = softKeyAt(bar, p);
    if (r && r->softKeys && key >= 0) {
      capture_ = Capture::SoftKey;
      captureSoftKey_ = pressedSoftKey_ = key;
      screenDirty_ = true;
    }
    return;
  }
  const Window w = windows_->active();
  const WindowRecord* r = windows_->find(w);
  if (!r || !r->rect.contains(p)) return;
  capture_ = Capture::Window;
  captureWindow_ = w;
  windows_->send(w, MsgStylusDown, 0, packPoint(p.x - r->rect.left, p.y - r->rect.top));
}

void UiSession::stylusMove(Point p) {
  switch (capture_) {
    case Capture::Window:
      if (const WindowRecord* r = windows_->find(captureWindow_))
        windows_->send(captureWindow_, MsgStylusMove, 0,
                       packPoint(p.x - r->rect.left, p.y - r->rect.top));
      break;
    case Capture::SoftKey: {
      const int shown = softKeyAt(softKeyBarRect(), p) == captureSoftKey_ ? captureSoftKey_ : -1;
      if (shown != pressedSoftKey_) {
        pressedSoftKey_ = shown;
        screenDirty_ = true;
      }
      break;
    }
    case Capture::CloseButton: {
      const bool inside = closeButtonRect(navigationBarRect()).contains(p);
      if (inside != closePressed_) {
        closePressed_ = inside;
        screenDirty_ = true;
      }
      break;
    }
    default:
      break;
  }
}

void UiSession::stylusUp(Point p) {
  const Capture was = capture_;
  capture_ = Capture::None;
  switch (was) {
    case Capture::Window:
      if (const WindowRecord* r = windows_->find(captureWindow_))
        windows_->send(captureWindow_, MsgStylusUp, 0,
                       packPoint(p.x - r->rect.left, p.y - r->rect.top));
      captureWindow_ = kNoWindow;
      break;
    case Capture::SoftKey:
      pressedSoftKey_ = -1;
      screenDirty_ = true;
      if (softKeyAt(softKeyBarRect(), p) == captureSoftKey_) softKey(captureSoftKey_);
      break;
    case Capture::CloseButton:
      closePressed_ = false;
      screenDirty_ = true;
      if (closeButtonRect(navigationBarRect()).contains(p))
        windows_->send(windows_->active(), MsgCloseButton, 0, 0);
      break;
    default:
      break;
  }
}

bool UiSession::lockedWhileDark(const InputEvent& in) const {
  if (displayOn_ || !keysLockedWhileDark_) return false;
  if (in.kind == InputEvent::Kind::Text) return true;
  return in.kind == InputEvent::Kind::Key && in.key != kKeyPower && in.key != kKeyGuide;
}

void UiSession::keyHeld(const InputEvent& in) {
  if (in.kind == InputEvent::Kind::KeyUp)
    repeat_.release(in.key);
  else
    repeat_.press(in.key, clock_->nowMs());
}

void UiSession::fireKeyRepeat() {
  if (const std::optional<uint32_t> held = repeat_.takeDue(clock_->nowMs())) {
    InputEvent in;
    in.key = *held;
    if (!lockedWhileDark(in) && !routeToMenu(in)) key(*held);
  }
}

void UiSession::key(uint32_t code) {
  switch (code) {
    case kKeyPower:
      setDisplayPower(true);
      return;
    case kKeyGuide:
      // The wake-up is not passed on; on, it is the main window's "Blank screen".
      if (!displayOn_)
        setDisplayPower(true);
      else if (const Window main = windows_->main(); main != kNoWindow)
        windows_->send(main, MsgKeyDown, KeyBlankScreen, 0);
      return;
    case kKeyBack:
      // Back closes what lies over the player; the face has nothing to close.
      if (const Window active = windows_->active(); active == windows_->main())
        windows_->send(active, MsgKeyDown, KeyBack, 0);
      else
        windows_->send(active, MsgCloseButton, 0, 0);
      return;
    case kKeySoftLeft:
      softKey(0);
      return;
    case kKeySoftRight:
      softKey(1);
      return;
    case kKeyCloseButton:
      windows_->send(windows_->active(), MsgCloseButton, 0, 0);
      return;
    default:
      windows_->send(windows_->active(), MsgKeyDown, code, 0);
  }
}

void UiSession::softKey(int position) {
  const Window w = windows_->active();
  const WindowRecord* r = windows_->find(w);
  if (!r || !r->softKeys) return;
  if (r->softKeys->keys[position].menu) {
    menu_ = std::make_unique<MenuPopup>(
        w, position, Rect{0, navigationBarRect().bottom, composed_.width(), softKeyBarRect().top});
    screenDirty_ = true;
    return;
  }
  windows_->send(w, MsgCommand, packCommand(r->softKeys->keys[position].command), 0);
}

}  // namespace qv::platform
