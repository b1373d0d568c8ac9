/*
 * Gives this process its own folder under /tmp, named by its process id, and writes each fuzz
 * input there as a file; a failed write aborts through fail.
 */
#include "fuzz_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace qv::fuzz {

const std::string& inputFolder() {
  static const std::string folder = [] {
    std::string path = "/tmp/qv-fuzz-" + std::to_string(getpid()) + "/";
    // The result is ignored: if the folder already exists, mkdir fails and that folder is used.
    mkdir(path.c_str(), 0700);
    return path;
  }();
  return folder;
}

std::string writeInput(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = inputFolder() + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // Tested after close, so a failure while flushing the buffered bytes is caught as well.
  if (!out) fail("cannot write the input file");
  return path;
}

void fail(const char* what) {
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::abort();
}

}  // namespace qv::fuzz
