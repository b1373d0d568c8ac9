#pragma once
// The process's resident memory, to bound what one operation costs: reset
// the high-water mark, run it, and compare the peak with the size before.

#include <cstddef>

namespace qv::test {

// Lowers the kernel's high-water mark to the present resident size; false
// where the system does not offer it.
bool resetPeakResident();
size_t residentBytes();
// The largest resident size since the last reset (or the start).
size_t peakResidentBytes();

}  // namespace qv::test
