/*
 * Drops the soft RLIMIT_NICE to 0 and clears CAP_SYS_NICE from the effective capabilities through
 * raw capget and capset calls. Both are saved first and restored by the destructor.
 */
#include "support/without_priority_privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace qv::test {

namespace {

struct Capabilities {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

bool readCapabilities(Capabilities& caps) {
  return syscall(SYS_capget, &caps.header, caps.data) == 0;
}

bool writeCapabilities(Capabilities& caps) {
  return syscall(SYS_capset, &caps.header, caps.data) == 0;
}

// The bit of CAP_SYS_NICE within its 32-bit capability word, and which word holds it.
constexpr uint32_t kSysNiceBit = 1u << (CAP_SYS_NICE % 32);
constexpr int kSysNiceWord = CAP_SYS_NICE / 32;

}  // namespace

WithoutPriorityPrivileges::WithoutPriorityPrivileges() {
  bool limited = false;
  if (getrlimit(RLIMIT_NICE, &savedLimit_) == 0) {
    // Only the soft limit drops; keeping rlim_max lets the destructor raise it back without
    // privilege.
    rlimit none{0, savedLimit_.rlim_max};
    limited = setrlimit(RLIMIT_NICE, &none) == 0;
  }
  Capabilities caps;
  bool dropped = false;
  if (readCapabilities(caps)) {
    // Both words of the effective set are saved, so the destructor can put back exactly what was
    // there.
    for (int i = 0; i < 2; ++i) savedEffective_[i] = caps.data[i].effective;
    capabilitiesSaved_ = true;
    caps.data[kSysNiceWord].effective &= ~kSysNiceBit;
    dropped = writeCapabilities(caps);
  }
  // active_ needs both steps to succeed; whatever was saved is restored even after a partial
  // success.
  active_ = limited && dropped;
}

WithoutPriorityPrivileges::~WithoutPriorityPrivileges() {
  if (capabilitiesSaved_) {
    Capabilities caps;
    if (readCapabilities(caps)) {
      for (int i = 0; i < 2; ++i) caps.data[i].effective = savedEffective_[i];
      writeCapabilities(caps);
    }
  }
  setrlimit(RLIMIT_NICE, &savedLimit_);
}

int currentThreadNice() {
  // getpriority can return -1 as a real nice value, so errno is cleared first to let a caller tell
  // that value from an error.
  errno = 0;
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

}  // namespace qv::test
