#pragma once
// A headless user interface for tests: SDL's offscreen driver (or the one
// QV_TEST_VIDEODRIVER names), a 240 x 320 screen at zoom 2 and a manual clock.

#include <memory>
#include <string>

#include "platform/screen/user_interface.h"
#include "platform/system/clock.h"

namespace qv::test {

class HeadlessUi {
 public:
  // Opens the session; ok() tells whether it worked.
  // backlightRoot: a fake sysfs backlight folder that display power switches.
  explicit HeadlessUi(int zoom = 2, std::string backlightRoot = {});
  bool ok() const { return ui_ != nullptr; }
  platform::ManualClock& clock() { return clock_; }
  platform::UserInterface& ui() { return *ui_; }
  // Ends the session early (what happens to posts afterwards).
  void close() { ui_.reset(); }

 private:
  platform::ManualClock clock_{1000000};
  std::unique_ptr<platform::UserInterface> ui_;
};

}  // namespace qv::test
