// Runs a program as a child process and collects what it printed and how it ended.
#pragma once

#include <string>
#include <vector>

namespace skarm::test {

struct ProgramRun {
  int exitCode = -1;  // -1 when it did not exit normally (killed, or not started)
  std::string out, err;
  std::vector<std::string> outLines() const;
};

// Kills the child after `limitSeconds`, so a hanging program fails its test instead of the run.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, int limitSeconds = 60);

}  // namespace skarm::test
