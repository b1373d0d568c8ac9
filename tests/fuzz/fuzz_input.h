#pragma once
// Helpers for fuzz entries whose reader wants a file: each input is written to
// a name inside a folder of this process's own under /tmp.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qv::fuzz {

// The process's folder, ending with '/'; made on first use.
const std::string& inputFolder();

// Writes the bytes to name inside inputFolder() (replacing it) and returns the
// whole path.
std::string writeInput(const std::string& name, const uint8_t* data, size_t size);

// Ends the process with a message on stderr, so libFuzzer keeps the input.
[[noreturn]] void fail(const char* what);

}  // namespace qv::fuzz
