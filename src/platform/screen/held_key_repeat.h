#pragma once
// Repeats the one held key that asked for it (a pad's direction), the way a
// keyboard repeats: first after kKeyRepeatDelayMs, then every
// kKeyRepeatIntervalMs, until it is let go or another such key is pressed.
// Internal to the platform; user-interface thread.

#include <cstdint>
#include <optional>

namespace qv::platform {

inline constexpr uint64_t kKeyRepeatDelayMs = 400;
inline constexpr uint64_t kKeyRepeatIntervalMs = 100;

class HeldKeyRepeat {
 public:
  void press(uint32_t key, uint64_t nowMs);
  // Letting go of another key than the held one changes nothing.
  void release(uint32_t key);
  void releaseAll() { held_.reset(); }
  // When the next repeat is due (clock ms); none while nothing is held.
  std::optional<uint64_t> nextDue() const;
  // The held key when a repeat is due at nowMs; the one after it is then due
  // an interval later (from now, when the loop fell behind).
  std::optional<uint32_t> takeDue(uint64_t nowMs);

 private:
  std::optional<uint32_t> held_;
  uint64_t due_ = 0;
};

}  // namespace qv::platform
