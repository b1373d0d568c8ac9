#pragma once
// Runs a program of the assembled program folder as a user would.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::test {

struct ToolRun {
  int exitCode = -1;
  std::string output;        // standard output, with standard error when asked for
  int64_t peakMemoryKb = 0;  // the program's largest resident size
};

// arguments is a shell command line; standard error is dropped unless withErrors.
ToolRun runProgram(const std::string& program, const std::string& arguments,
                   bool withErrors = false);

// A shell command line as it is; standard error as the command says.
ToolRun runCommand(const std::string& commandLine);

std::vector<uint8_t> readFileBytes(const std::string& path);

}  // namespace qv::test
