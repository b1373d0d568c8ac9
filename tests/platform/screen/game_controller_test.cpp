// Game controllers through SDL's virtual joystick, the way a plugged-in pad
// reaches the windows: the button table, the A/B swap, a held direction's
// repeat, B on a window over the main one, and the key lock of a dark display.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/device_services.h"
#include "platform/screen/soft_key_bar.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_messages.h"
#include "platform/screen/window_system.h"
#include "platform/system/files.h"
#include "support/headless_ui.h"
#include "util/utf.h"

using namespace qv::platform;

namespace {

struct Got {
  Window window;
  uint32_t message;
  uintptr_t first;
  bool operator==(const Got&) const = default;
};

class GameControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ui_.ok());
    const auto record = [this](Window w, uint32_t m, uintptr_t f, intptr_t s) {
      if (m == MsgKeyDown || m == MsgCommand || m == MsgCloseButton) got_.push_back({w, m, f});
      return m == MsgCloseButton ? 0 : defaultProcedure(w, m, f, s);
    };
    ASSERT_TRUE(registerClass({u"WndMainClass", record}));
    ASSERT_TRUE(registerClass({u"WndBrowseClass", record}));
    main_ = createWindow(u"WndMainClass", u"Quorvane");
    ASSERT_TRUE(createSoftKeyBar(main_, {{SoftKey{1202, u"Exit"}, SoftKey{1203, u"Options"}}}));
    pumpMessages();
  }
  void TearDown() override {
    for (int pad : pads_) detachVirtualPad(pad);
  }

  int attach(bool mapped) {
    const int pad = attachVirtualPad(mapped);
    pads_.push_back(pad);
    pumpMessages();  // plugged in: the pad is opened
    got_.clear();
    return pad;
  }
  void press(int pad, PadButton b) {
    setPadButton(pad, b, true);
    pumpMessages();
    setPadButton(pad, b, false);
    pumpMessages();
    // SDL holds back a Guide release that follows its press within 250 ms
    // (and drops a press before it), so the next Guide press waits for it.
    if (b == PadButton::Guide) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      pumpMessages();
    }
  }

  std::vector<Got> got_;
  std::vector<int> pads_;
  Window main_ = kNoWindow;
  qv::test::HeadlessUi ui_;  // last: closes before the members above go
};

struct ButtonCase {
  PadButton button;
  uint32_t message;
  uintptr_t first;
  bool rawToo;  // a raw joystick has no triggers
};

const ButtonCase kButtons[] = {
    {PadButton::Up, MsgKeyDown, KeyUp, true},
    {PadButton::Down, MsgKeyDown, KeyDown, true},
    {PadButton::Left, MsgKeyDown, KeyLeft, true},
    {PadButton::Right, MsgKeyDown, KeyRight, true},
    {PadButton::A, MsgKeyDown, KeyAction, true},
    {PadButton::B, MsgKeyDown, KeyBack, true},  // on the main window; elsewhere the close button
    {PadButton::X, MsgKeyDown, KeyShuffle, true},
    {PadButton::Y, MsgKeyDown, KeyRepeat, true},
    {PadButton::L1, MsgKeyDown, KeyPreviousEntry, true},
    {PadButton::R1, MsgKeyDown, KeyNextEntry, true},
    {PadButton::L2, MsgKeyDown, KeySeekBack, false},
    {PadButton::R2, MsgKeyDown, KeySeekForward, false},
    {PadButton::Start, MsgCommand, 1203, true},
    {PadButton::Select, MsgCommand, 1202, true},
    {PadButton::Guide, MsgKeyDown, KeyBlankScreen, true},
};

TEST_F(GameControllerTest, EveryButtonOfAMappedOrRawPadReachesTheMainWindow) {
  for (bool mapped : {true, false}) {
    const int pad = attach(mapped);
    for (const ButtonCase& c : kButtons) {
      if (!mapped && !c.rawToo) continue;
      got_.clear();
      press(pad, c.button);
      EXPECT_EQ(got_, (std::vector<Got>{{main_, c.message, c.first}}))
          << (mapped ? "mapped" : "raw") << " button " << static_cast<int>(c.button);
    }
  }
}

TEST_F(GameControllerTest, SwappedPadConfirmsWithBAndGoesBackWithA) {
  const int pad = attach(true);
  swapControllerConfirmButtons(true);
  press(pad, PadButton::A);
  press(pad, PadButton::B);
  swapControllerConfirmButtons(false);
  press(pad, PadButton::A);
  EXPECT_EQ(got_, (std::vector<Got>{{main_, MsgKeyDown, KeyBack},
                                    {main_, MsgKeyDown, KeyAction},
                                    {main_, MsgKeyDown, KeyAction}}));
}

TEST_F(GameControllerTest, HeldDirectionRepeatsUntilLetGo) {
  const int pad = attach(true);
  setPadButton(pad, PadButton::Down, true);
  pumpMessages();
  advanceTime(ui_.clock(), 399);
  EXPECT_EQ(got_.size(), 1u);  // not yet
  advanceTime(ui_.clock(), 1);
  EXPECT_EQ(got_.size(), 2u);
  advanceTime(ui_.clock(), 300);
  EXPECT_EQ(got_.size(), 5u);
  setPadButton(pad, PadButton::Down, false);
  pumpMessages();
  advanceTime(ui_.clock(), 1000);
  EXPECT_EQ(got_, std::vector<Got>(5, Got{main_, MsgKeyDown, KeyDown}));

  // A pad pulled out while held stops repeating too.
  setPadButton(pad, PadButton::Left, true);
  pumpMessages();
  detachVirtualPad(pad);
  pads_.clear();
  pumpMessages();
  advanceTime(ui_.clock(), 1000);
  EXPECT_EQ(got_.size(), 6u);
}

TEST_F(GameControllerTest, BClosesAWindowOverTheMainOne) {
  const int pad = attach(true);
  const Window list = createWindow(u"WndBrowseClass", u"Media browser");
  pumpMessages();
  press(pad, PadButton::B);
  EXPECT_EQ(got_, (std::vector<Got>{{list, MsgCloseButton, 0}}));
}

TEST_F(GameControllerTest, DarkDisplayWithTheLockTakesOnlyTheWakeButton) {
  const int pad = attach(true);
  for (bool locked : {false, true}) {
    lockKeysWhileDark(locked);
    setDisplayPower(false);
    got_.clear();
    for (PadButton b : {PadButton::R1, PadButton::Start, PadButton::B}) press(pad, b);
    EXPECT_EQ(got_.size(), locked ? 0u : 3u) << "locked " << locked;
    got_.clear();
    press(pad, PadButton::Guide);  // wakes, and is not passed on
    EXPECT_TRUE(displayPowerOn()) << "locked " << locked;
    EXPECT_TRUE(got_.empty());
  }
}

// The keys one button of a pad no mapping names reaches the main window as,
// in a session opened after gamecontrollerdb.txt beside the program and
// SDL_GAMECONTROLLERCONFIG were set.
class PadMappingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::filesystem::remove(file_);
    unsetenv("SDL_GAMECONTROLLERCONFIG");
  }
  // The pad's GUID, from a session of its own.
  static std::string guid() {
    qv::test::HeadlessUi ui;
    const int pad = attachUnknownPad();
    std::string text = padGuid(pad);
    detachVirtualPad(pad);
    return text;
  }
  static std::vector<uintptr_t> keysOf(PadButton button) {
    qv::test::HeadlessUi ui;
    std::vector<uintptr_t> keys;
    if (!ui.ok()) return keys;
    registerClass({u"WndMainClass", [&keys](Window w, uint32_t m, uintptr_t f, intptr_t s) {
                     if (m == MsgKeyDown) keys.push_back(f);
                     return defaultProcedure(w, m, f, s);
                   }});
    createWindow(u"WndMainClass", u"Quorvane");
    const int pad = attachUnknownPad();
    pumpMessages();
    setPadButton(pad, button, true);
    pumpMessages();
    setPadButton(pad, button, false);
    pumpMessages();
    detachVirtualPad(pad);
    pumpMessages();
    return keys;
  }

  const std::string file_ = qv::util::toUtf8(programFolder()) + "gamecontrollerdb.txt";
};

TEST_F(PadMappingTest, TheFileBesideTheProgramMapsAPadAndTheVariableWinsOverIt) {
  const std::string id = guid();
  ASSERT_EQ(id.size(), 32u);
  // Raw, the pad's fourth button (index 3) is Y; the file makes it A and
  // index 0 Y; the variable makes index 5 A, with or without its platform.
  const std::string fromFile = id + ",Test pad,a:b3,b:b1,x:b2,y:b0,platform:Linux,\n";
  const std::string fromVariable = id + ",Test pad,a:b5,b:b1,x:b2,y:b3,";
  struct Case {
    const char* what;
    std::string file, variable;
    PadButton pressed;  // its raw index: A 0, B 1, X 2, Y 3, L1 4, R1 5
    uintptr_t key;
  };
  const Case cases[] = {
      {"no mapping: raw index 3", "", "", PadButton::Y, KeyRepeat},
      {"file: index 3 is A", fromFile, "", PadButton::Y, KeyAction},
      {"file: index 0 is Y", fromFile, "", PadButton::A, KeyRepeat},
      {"variable over the file: index 5 is A", fromFile, fromVariable + "platform:Linux,",
       PadButton::R1, KeyAction},
      {"variable over the file: index 3 is Y", fromFile, fromVariable + "platform:Linux,",
       PadButton::Y, KeyRepeat},
      {"variable without its platform", fromFile, fromVariable, PadButton::R1, KeyAction},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(file_);
    if (!c.file.empty()) std::ofstream(file_) << c.file;
    if (c.variable.empty())
      unsetenv("SDL_GAMECONTROLLERCONFIG");
    else
      setenv("SDL_GAMECONTROLLERCONFIG", c.variable.c_str(), 1);
    EXPECT_EQ(keysOf(c.pressed), std::vector<uintptr_t>{c.key});
  }
}

}  // namespace
