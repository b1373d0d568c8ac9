#include "support/peak_memory.h"

#include <fstream>
#include <string>

namespace qv::test {

namespace {

// A "Vm...: N kB" line of /proc/self/status, in bytes; 0 when absent.
size_t statusField(const std::string& name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name + ":", 0) == 0) return std::stoull(line.substr(name.size() + 1)) * 1024;
  }
  return 0;
}

}  // namespace

bool resetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

size_t residentBytes() {
  return statusField("VmRSS");
}

size_t peakResidentBytes() {
  return statusField("VmHWM");
}

}  // namespace qv::test
