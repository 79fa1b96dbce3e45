/*
 * Starts the server binary with fork and execv and collects its output and exit status. Program
 * keeps the child running, reads its first line through a pipe to learn the port, and leaves the
 * rest for restOfOutput. run() waits for the child to end and reads its output from files. Waits
 * for a child to end by itself go through waitBounded.
 */
#include "server_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "server_fixture.h"

namespace skarm::server::testing {

namespace {

// The pointers lead into the strings of args, which must outlive the result and stay unchanged.
// execv needs the closing null.
std::vector<char*> argv(std::vector<std::string>& args) {
  std::vector<char*> v;
  for (auto& a : args) v.push_back(a.data());
  v.push_back(nullptr);
  return v;
}

// Waits for the child at most half a minute, then kills it: a program that should end but
// keeps serving (a stop that was ignored, a bind that unexpectedly worked) must not hold
// the test forever. Gives the wait status.
int waitBounded(pid_t pid) {
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    // 3000 rounds of 10 ms make the 30 seconds.
    if (waited == 3000) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the program did not end by itself";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

// Reads what is there within a bounded wait; the program's own stop is what ends a test.
std::string readLine(int fd) {
  std::string line;
  char c;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 15000) <= 0) return line;
    if (read(fd, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
}

}  // namespace

Program::Program(std::vector<std::string> args, const std::filesystem::path& errFile)
    : Program(SKARM_SERVER_BINARY, std::move(args), errFile) {}

Program::Program(const std::string& binary, std::vector<std::string> args, const std::filesystem::path& errFile) {
  args.insert(args.begin(), binary);
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    // Appending lets several runs share one log file without wiping what earlier ones wrote.
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(err, 2);
    close(out[0]);
    execv(args[0].c_str(), argv(args).data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output that the
    // child copied from the test program.
    _exit(127);
  }
  // While the parent held this end open, reading would not see end of file after the child exits.
  close(out[1]);
  out_ = out[0];
  firstLine = readLine(out_);
  const std::string prefix = "listening on http://127.0.0.1:";
  const std::string digits = firstLine.rfind(prefix, 0) == 0 ? firstLine.substr(prefix.size()) : "";
  // Only one to five digits and nothing after them count, which also keeps stoi in range: a line
  // ending in ":43121" gives 43121, one ending in ":43121/" leaves port as it was.
  if (!digits.empty() && digits.size() <= 5 && digits.find_first_not_of("0123456789") == std::string::npos)
    port = std::stoi(digits);
}

Program::~Program() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
}

int Program::stop(int sig) {
  kill(pid_, sig);
  const int status = waitBounded(pid_);
  // The process has been reaped and its id may be reused, so the destructor must not signal it. A
  // SIGKILL stop returns 128 + 9 = 137.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Program::restOfOutput() {
  std::string rest;
  char buf[256];
  ssize_t n;
  // Without this, read would block on an empty pipe while the program still runs.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  while ((n = read(out_, buf, sizeof buf)) > 0) rest.append(buf, static_cast<size_t>(n));
  return rest;
}

Ran run(std::vector<std::string> args) {
  args.insert(args.begin(), SKARM_SERVER_BINARY);
  auto dir = freshTempDir("run");
  pid_t pid = fork();
  if (pid == 0) {
    // Files rather than pipes: nobody reads until the child has ended, and a full pipe would block
    // it.
    int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    execv(args[0].c_str(), argv(args).data());
    _exit(127);
  }
  int status = waitBounded(pid);
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Ran r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out"), slurp(dir / "err")};
  std::filesystem::remove_all(dir);
  return r;
}

}  // namespace skarm::server::testing
