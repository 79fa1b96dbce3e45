// The real skarm-server program as a child process: started with its arguments, its port read
// from its "listening on" line, stopped with a signal; or run to its end for its output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace skarm::server::testing {

struct Ran {
  int exitCode = -1;
  std::string out, err;
};

// Runs the program to its end (bounded: killed after half a minute).
Ran run(std::vector<std::string> args);

class Program {
 public:
  // Starts it; its stderr is appended to `errFile`. port stays 0 if it did not start.
  Program(std::vector<std::string> args, const std::filesystem::path& errFile);
  // Another build of the program (a benchmark's comparison with an older one).
  Program(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& errFile);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Signals the program and waits for it; its exit code, or 128 + signal.
  int stop(int sig);
  // Anything printed after the first line (there should be nothing).
  std::string restOfOutput();
  // Its process id while it runs (a benchmark reads its CPU time from /proc).
  pid_t pid() const { return pid_; }

  std::string firstLine;
  int port = 0;

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

}  // namespace skarm::server::testing
