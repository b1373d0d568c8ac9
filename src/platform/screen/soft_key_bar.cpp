/*
 * Keeps each window's soft-key bar in that window's WindowRecord, inside the current UiSession's
 * window list. Every call looks the record up first. With no session or no such window, it does
 * nothing or returns false or empty. Changes ask the session for a redraw only when they touch the
 * active window.
 */
#include "platform/screen/soft_key_bar.h"

#include "platform/chrome/chrome_bars.h"
#include "platform/screen/ui_session.h"

namespace qv::platform {

namespace {

WindowRecord* record(Window window) {
  UiSession* s = UiSession::current();
  return s ? s->windows().find(window) : nullptr;
}

void changed(Window window) {
  UiSession* s = UiSession::current();
  if (s && s->windows().active() == window) s->screenChanged();
}

}  // namespace

bool createSoftKeyBar(Window owner, const SoftKeyBarSpec& layout) {
  WindowRecord* r = record(owner);
  if (!r) return false;
  r->softKeys = layout;
  changed(owner);
  return true;
}

bool hasSoftKeyBar(Window owner) {
  const WindowRecord* r = record(owner);
  return r && r->softKeys;
}

void destroySoftKeyBar(Window owner) {
  if (WindowRecord* r = record(owner)) {
    r->softKeys.reset();
    changed(owner);
  }
}

bool setSoftKeyText(Window owner, int position, std::u16string_view text) {
  WindowRecord* r = record(owner);
  // Only positions 0 and 1 are accepted, and a window without a bar refuses the text.
  if (!r || !r->softKeys || position < 0 || position > 1) return false;
  r->softKeys->keys[position].text = text;
  changed(owner);
  return true;
}

std::u16string softKeyText(Window owner, int position) {
  const WindowRecord* r = record(owner);
  if (!r || !r->softKeys || position < 0 || position > 1) return {};
  return r->softKeys->keys[position].text;
}

int softKeyBarHeight() {
  UiSession* s = UiSession::current();
  // The height is derived from the device width by barHeightForWidth, and is 0 without a session.
  return s ? barHeightForWidth(s->screen().deviceSize().width) : 0;
}

int navigationBarHeight() {
  // The navigation bar uses the same height as the soft-key bar.
  return softKeyBarHeight();
}

}  // namespace qv::platform
