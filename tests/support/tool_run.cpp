/*
 * Runs a shell command line in a child process and collects its standard output through a pipe.
 * Once the pipe closes, it waits for the child with wait4 to get the exit code and the peak
 * resident size. runProgram builds such a line for a program in programDir.
 */
#include "support/tool_run.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/fixtures.h"

namespace qv::test {

// The shell execs the program in its own place, so the process waited for is
// the program itself and its resource use is the program's.
ToolRun runProgram(const std::string& program, const std::string& arguments, bool withErrors) {
  return runCommand("exec " + programDir() + "/" + program + " " + arguments +
                    (withErrors ? " 2>&1" : " 2>/dev/null"));
}

ToolRun runCommand(const std::string& commandLine) {
  ToolRun run;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return run;
  pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return run;
  }
  if (child == 0) {
    // In the child, standard output goes to the pipe, and both original ends are closed so that
    // only the duplicated descriptor stays open.
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // The parent must close its write end, or read would never return 0 and the loop would not end.
  close(pipeEnds[1]);
  char buffer[512];
  for (;;) {
    ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    run.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) return run;
  // A child ended by a signal reports -1, which is the same value a failed pipe, fork or wait
  // leaves.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.peakMemoryKb = usage.ru_maxrss;
  return run;
}

std::vector<uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv::test
