/*
 * Darkens a panel by writing off values into sysfs backlight files and blanking the fbdev device
 * with FBIOBLANK, and remembers what it changed so restore can undo exactly that. switchOff
 * records each backlight file it wrote, together with the decimal text it read from that file
 * beforehand. restore writes those texts back, unblanks, and clears the record. The destructor
 * calls restore.
 */
#include "platform/screen/panel_power.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace qv::platform {

namespace {

// The decimal number a sysfs attribute holds (a trailing newline allowed);
// none when the file cannot be read or holds anything else.
std::optional<std::string> readNumber(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The buffer is one byte longer than the limit so that a longer value can be detected: a read
  // that fills the whole buffer is refused.
  char buffer[kMaxBacklightValueBytes + 1];
  const ssize_t got = ::read(fd, buffer, sizeof buffer);
  ::close(fd);
  if (got <= 0 || static_cast<size_t>(got) > kMaxBacklightValueBytes) return std::nullopt;
  std::string text(buffer, static_cast<size_t>(got));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Only bare digits are accepted once trailing newlines and spaces are stripped, so the saved
  // text can later be written back as it is.
  if (text.empty() ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return text;
}

bool writeText(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  // Attributes are written as one line ending in a newline.
  const std::string line = text + "\n";
  const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  // The write counts only when the whole line was stored and the close also succeeded.
  return ::close(fd) == 0 && ok;
}

std::vector<std::string> backlightFolders(const std::string& root) {
  std::vector<std::string> folders;
  DIR* dir = ::opendir(root.c_str());
  if (!dir) return folders;
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') folders.push_back(root + "/" + entry->d_name);
  ::closedir(dir);
  // Sorting gives the backlights a fixed order whatever order readdir returns.
  std::sort(folders.begin(), folders.end());
  return folders;
}

bool blankFramebuffer(const std::string& device, bool blank) {
  const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::ioctl(fd, FBIOBLANK, blank ? FB_BLANK_POWERDOWN : FB_BLANK_UNBLANK) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

PanelPower::PanelPower(std::string backlightRoot, std::string framebuffer)
    : backlightRoot_(std::move(backlightRoot)), framebuffer_(std::move(framebuffer)) {}

PanelPower::~PanelPower() {
  restore();
}

bool PanelPower::switchOff() {
  // If a backlight is already recorded or the framebuffer is already blanked, nothing is done
  // again, and the earlier outcome is reported.
  if (!saved_.empty() || blanked_) return !saved_.empty();
  if (!backlightRoot_.empty()) {
    for (const std::string& folder : backlightFolders(backlightRoot_)) {
      // bl_power keeps the brightness the user set; brightness 0 is for
      // drivers without it. A value that cannot be read back is not touched,
      // since it could not be given back.
      for (const auto& [name, off] : {std::pair<const char*, int>{"bl_power", kBacklightPowerOff},
                                      std::pair<const char*, int>{"brightness", 0}}) {
        const std::string file = folder + "/" + name;
        // The first attribute that is writable and readable ends the search for this folder, even
        // when the write then fails. So brightness is tried only when bl_power is missing, not
        // writable, or unreadable.
        if (::access(file.c_str(), W_OK) != 0) continue;
        const std::optional<std::string> value = readNumber(file);
        if (!value) continue;
        if (writeText(file, std::to_string(off))) saved_.push_back({file, *value});
        break;
      }
    }
  }
  // Blanking is tried whether or not a backlight went off. Its result only decides whether restore
  // unblanks, not what switchOff returns.
  if (!framebuffer_.empty()) blanked_ = blankFramebuffer(framebuffer_, true);
  return !saved_.empty();
}

void PanelPower::restore() {
  if (blanked_) blankFramebuffer(framebuffer_, false);
  blanked_ = false;
  for (const Saved& s : saved_) writeText(s.file, s.value);
  saved_.clear();
}

}  // namespace qv::platform
