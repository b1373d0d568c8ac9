/*
 * Wraps the single UiSession in a handle. open creates the session and returns a UserInterface
 * only when none is held, destroying the handle ends the session, and the accessors read the held
 * session's screen.
 */
#include "platform/screen/user_interface.h"

#include "platform/screen/ui_session.h"

namespace qv::platform {

namespace {

// The session behind the one open UserInterface; user-interface thread only.
std::unique_ptr<UiSession> g_owned;

}  // namespace

std::unique_ptr<UserInterface> UserInterface::open(const UiOptions& options) {
  if (g_owned) return nullptr;
  // g_owned stays null when UiSession::open fails, so a later open may try again.
  g_owned = UiSession::open(options);
  if (!g_owned) return nullptr;
  return std::unique_ptr<UserInterface>(new UserInterface);
}

UserInterface::~UserInterface() {
  g_owned.reset();
}

Size UserInterface::screenSize() const {
  return g_owned->screen().deviceSize();
}
int UserInterface::zoom() const {
  return g_owned->screen().zoom();
}
bool UserInterface::headless() const {
  return g_owned->screen().headless();
}

}  // namespace qv::platform
