#pragma once
// What the dialog tests share: a headless session with a plain owner window
// standing in for the main window, and small input helpers.

#include <gtest/gtest.h>

#include <string>

#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/widgets/dialog.h"
#include "support/dialog_script.h"
#include "support/headless_ui.h"

namespace qv::test {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    platform::registerClass({u"WndOwnerClass", &platform::defaultProcedure, platform::kBlack});
    owner_ = platform::createWindow(u"WndOwnerClass", u"Quorvane");
    ASSERT_NE(owner_, platform::kNoWindow);
    platform::pumpMessages();
  }
  void TearDown() override { platform::destroyWindow(owner_); }

  HeadlessUi ui_;
  platform::Window owner_ = platform::kNoWindow;
};

inline void press(platform::DeviceKey key, int times = 1) {
  for (int i = 0; i < times; ++i) platform::injectKey(key);
  platform::pumpMessages();
}

inline void tapItem(platform::Window dialog, uint32_t id) {
  tap(centreOf(platform::itemScreenRect(dialog, id)));
}

// Erases a field's text with the backspace key, as the user would, then types text.
inline void retype(platform::Window dialog, uint32_t field, const std::string& text) {
  tapItem(dialog, field);
  const size_t length = platform::itemText(dialog, field).size();
  for (size_t i = 0; i < length; ++i) platform::sendMessage(dialog, platform::MsgKeyDown, 8);
  if (!text.empty()) platform::injectText(text);
  platform::pumpMessages();
}

}  // namespace qv::test
