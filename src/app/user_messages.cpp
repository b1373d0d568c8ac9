#include "app/user_messages.h"

#include <cstdio>
#include <string>

#include "util/utf.h"

namespace qv::app {

namespace {

std::string_view captionOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return "Error";
    case MessageKind::Warning:
      return "Warning";
    case MessageKind::Message:
      break;
  }
  return "Message";
}

}  // namespace

// Written to the standard error stream until the platform's message boxes
// are there to show it on the screen.
void showMessage(platform::Window, MessageKind kind, std::u16string_view text) {
  const std::string caption(captionOf(kind));
  std::fprintf(stderr, "Quorvane: %s: %s\n", caption.c_str(), util::toUtf8(text).c_str());
}

}  // namespace qv::app
