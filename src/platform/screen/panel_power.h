#pragma once
// Switches a device's panel dark and back: every backlight under a sysfs
// class folder (its bl_power, else its brightness, each given back the value
// it held), and the framebuffer's blanking where SDL draws through fbdev.
// Internal to the platform; user-interface thread.

#include <string>
#include <vector>

namespace qv::platform {

// The power value of a backlight switched off (the framebuffer's powerdown level).
inline constexpr int kBacklightPowerOff = 4;
// What is read back from a backlight file is refused beyond this length.
inline constexpr size_t kMaxBacklightValueBytes = 32;

class PanelPower {
 public:
  // backlightRoot holds one folder per backlight (/sys/class/backlight);
  // framebuffer is the device to blank (/dev/fb0). Empty: none of it.
  PanelPower(std::string backlightRoot, std::string framebuffer);
  ~PanelPower();
  PanelPower(const PanelPower&) = delete;
  PanelPower& operator=(const PanelPower&) = delete;

  // True when a backlight went off, so the panel shows nothing whatever is drawn.
  bool switchOff();
  // Gives every backlight switched off its value back and unblanks.
  void restore();

 private:
  struct Saved {
    std::string file;
    std::string value;
  };
  std::string backlightRoot_;
  std::string framebuffer_;
  std::vector<Saved> saved_;
  bool blanked_ = false;
};

}  // namespace qv::platform
