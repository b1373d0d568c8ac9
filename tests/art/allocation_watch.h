#pragma once
// The largest single allocation made while a watch is alive: every operator
// new of this test program, and, in the AddressSanitizer build, every malloc
// too (libjpeg's and libpng's own memory) through the sanitizer's hooks.
// Also the most that operator new held at once beyond what it held when the
// watch began.

#include <cstddef>

namespace qv::test {

class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  size_t largest() const;
  size_t peakHeld() const;
  // Whether the libraries' malloc calls are seen too.
  static bool seesMalloc();
};

}  // namespace qv::test
