#include "platform/screen/held_key_repeat.h"

namespace qv::platform {

void HeldKeyRepeat::press(uint32_t key, uint64_t nowMs) {
  held_ = key;
  due_ = nowMs + kKeyRepeatDelayMs;
}

void HeldKeyRepeat::release(uint32_t key) {
  if (held_ == key) held_.reset();
}

std::optional<uint64_t> HeldKeyRepeat::nextDue() const {
  if (!held_) return std::nullopt;
  return due_;
}

std::optional<uint32_t> HeldKeyRepeat::takeDue(uint64_t nowMs) {
  if (!held_ || nowMs < due_) return std::nullopt;
  due_ += kKeyRepeatIntervalMs;
  // A loop that was busy does not owe the repeats it missed.
  if (due_ <= nowMs) due_ = nowMs + kKeyRepeatIntervalMs;
  return held_;
}

}  // namespace qv::platform
