#include "support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qv::test {

ToolRun runProgram(const std::string& program, const std::string& arguments, bool withErrors) {
  const char* folder = std::getenv("QV_PROGRAM_DIR");
  return runCommand(std::string(folder ? folder : ".") + "/" + program + " " + arguments +
                    (withErrors ? " 2>&1" : " 2>/dev/null"));
}

ToolRun runCommand(const std::string& commandLine) {
  ToolRun run;
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv::test
