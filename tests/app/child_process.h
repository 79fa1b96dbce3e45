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

// A program left running while a test goes on (a server), stopped with SIGTERM at the end.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // Sends SIGTERM and waits (bounded); the exit code, or -1 when it had to be killed.
  int stop();
  // The first line of its output that starts with `prefix`; "" if none came in time.
  std::string waitForLine(const std::string& prefix, int limitSeconds = 20);

 private:
  int pid_ = -1;
  int out_ = -1;
  std::string pending_;
};

}  // namespace skarm::test
