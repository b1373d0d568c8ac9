// Display off on a device, against a fake sysfs backlight folder: the lights
// go off and come back to what they held, and nothing is presented meanwhile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/screen/device_services.h"
#include "platform/screen/ui_automation.h"
#include "platform/screen/window_system.h"
#include "support/headless_ui.h"
#include "support/temp_folder.h"

using namespace qv::platform;

namespace {

class DisplayPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sysfs_.created());
    ASSERT_TRUE(ui_.ok());
    // bl_power switches a light without losing its brightness; a driver
    // without it is dimmed to 0; a value that cannot be given back stays.
    write("acpi_video0/bl_power", "0\n");
    write("acpi_video0/brightness", "80\n");
    write("panel/brightness", "120\n");
    write("odd/brightness", "bright\n");
    ASSERT_TRUE(registerClass({u"WndMainClass", defaultProcedure}));
    main_ = createWindow(u"WndMainClass", u"Quorvane");
    pumpMessages();
  }

  std::string root() const { return sysfs_.path() + "backlight"; }
  void write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(root() + "/" + name).parent_path());
    std::ofstream(root() + "/" + name) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(root() + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  qv::test::TempFolder sysfs_;
  qv::test::HeadlessUi ui_{2, sysfs_.path() + "backlight"};
  Window main_ = kNoWindow;
};

TEST_F(DisplayPowerTest, BacklightsGoOffAndComeBackToWhatTheyHeld) {
  setDisplayPower(false);
  pumpMessages();
  EXPECT_EQ(read("acpi_video0/bl_power"), "4\n");
  EXPECT_EQ(read("acpi_video0/brightness"), "80\n");
  EXPECT_EQ(read("panel/brightness"), "0\n");
  EXPECT_EQ(read("odd/brightness"), "bright\n");

  injectKey(DeviceKey::F12);  // the power key wakes it
  pumpMessages();
  EXPECT_TRUE(displayPowerOn());
  EXPECT_EQ(read("acpi_video0/bl_power"), "0\n");
  EXPECT_EQ(read("panel/brightness"), "120\n");
}

TEST_F(DisplayPowerTest, NothingIsPresentedWhileTheLightIsOff) {
  const uint64_t before = presentCount();
  setDisplayPower(false);
  pumpMessages();
  invalidate(main_, false);
  advanceTime(ui_.clock(), 120000);             // the navigation bar's clock changes twice
  injectStylus(StylusPhase::Down, {100, 100});  // wakes
  injectStylus(StylusPhase::Up, {100, 100});
  EXPECT_EQ(presentCount(), before);
  pumpMessages();
  EXPECT_EQ(presentCount(), before + 1);
  EXPECT_EQ(read("panel/brightness"), "120\n");
}

TEST(DisplayPowerDesktop, ADesktopWindowShowsBlackOnceAndNoMore) {
  qv::test::HeadlessUi ui;  // no backlight of its own
  ASSERT_TRUE(ui.ok());
  pumpMessages();
  const uint64_t before = presentCount();
  setDisplayPower(false);
  pumpMessages();
  advanceTime(ui.clock(), 120000);
  EXPECT_EQ(presentCount(), before + 1);
  EXPECT_EQ(composedScreen().pixel(120, 100), kBlack);
}

}  // namespace
