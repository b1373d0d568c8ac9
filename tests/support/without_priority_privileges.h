#pragma once
// Runs a stretch of a test the way an ordinary user runs the program: without
// the right to raise a thread's priority.

#include <sys/resource.h>

#include <cstdint>

namespace qv::test {

// Sets RLIMIT_NICE to 0 and takes CAP_SYS_NICE out of the calling thread's
// effective capabilities (threads it starts from now on inherit that), so no
// thread started here may lower its nice value again; restores both at the end.
// Ordinary users lose nothing, root loses what an ordinary user lacks.
class WithoutPriorityPrivileges {
 public:
  WithoutPriorityPrivileges();
  ~WithoutPriorityPrivileges();
  WithoutPriorityPrivileges(const WithoutPriorityPrivileges&) = delete;
  WithoutPriorityPrivileges& operator=(const WithoutPriorityPrivileges&) = delete;

  // False when the limit or the capability could not be taken away.
  bool active() const { return active_; }

 private:
  rlimit savedLimit_{};
  uint32_t savedEffective_[2]{};
  bool capabilitiesSaved_ = false;
  bool active_ = false;
};

// The nice value of the calling thread.
int currentThreadNice();

}  // namespace qv::test
