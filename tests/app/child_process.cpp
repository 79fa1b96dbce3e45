/*
 * Spawns programs with their output on pipes. runProgram follows one to its end and drains stdout
 * and stderr together, while BackgroundProgram leaves one running and reads its stdout on request.
 * Both close their own copy of a write end right after the spawn, because a read reports end of
 * file only once no write end is left open.
 */
#include "tests/app/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <initializer_list>
#include <sstream>

extern char** environ;

namespace skarm::test {

namespace {

// Starts `program` with its stdout on `outFd` and, when given, its stderr on `errFd`; the
// child closes `readEnds` (our sides of the pipes). 0 when it could not start.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, int outFd, int errFd,
                   std::initializer_list<int> readEnds) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  for (int fd : readEnds) posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so program has to be a path.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

}  // namespace

std::vector<std::string> ProgramRun::outLines() const {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& args, int limitSeconds) {
  ProgramRun run;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0) return run;
  if (pipe(errPipe) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return run;
  }
  const pid_t pid = spawnProgram(program, args, outPipe[1], errPipe[1], {outPipe[0], errPipe[0]});
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid == 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    run.err = "cannot start " + program;
    return run;
  }

  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  // Both pipes are polled together: reading one to its end first could block a child that has
  // filled the other.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  bool killed = false;
  while (open > 0) {
    // After the kill the loop goes on until both pipes end, so output written before it is still
    // collected.
    if (!killed && std::chrono::steady_clock::now() > giveUp) {
      kill(pid, SIGKILL);
      killed = true;
    }
    // The 200 ms timeout brings the loop back to the deadline even when the child prints nothing.
    if (poll(fds, 2, 200) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& args) {
  int outPipe[2];
  if (pipe(outPipe) != 0) return;
  const pid_t pid = spawnProgram(program, args, outPipe[1], -1, {outPipe[0]});
  close(outPipe[1]);
  if (pid == 0) {
    close(outPipe[0]);
    return;
  }
  pid_ = pid;
  out_ = outPipe[0];
}

BackgroundProgram::~BackgroundProgram() {
  stop();
  if (out_ >= 0) close(out_);
}

int BackgroundProgram::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  // 200 waits of 50 ms give the program about 10 seconds to end by itself.
  for (int i = 0; i < 200 && (ended = waitpid(pid_, &status, WNOHANG)) == 0; ++i) usleep(50 * 1000);
  if (ended == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    // Marks a forced kill, so that the return below gives -1.
    status = -1;
  }
  // A second stop(), such as the destructor's, then returns early instead of signalling a process
  // already reaped.
  pid_ = -1;
  return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string BackgroundProgram::waitForLine(const std::string& prefix, int limitSeconds) {
  if (out_ < 0) return "";
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
  for (;;) {
    // Lines that do not match are dropped too, so repeated calls move forward through the output.
    // Text without its newline stays in pending_ for the next read.
    for (size_t eol; (eol = pending_.find('\n')) != std::string::npos;) {
      std::string line = pending_.substr(0, eol);
      pending_.erase(0, eol + 1);
      if (line.rfind(prefix, 0) == 0) return line;
    }
    if (std::chrono::steady_clock::now() > giveUp) return "";
    pollfd fd{out_, POLLIN, 0};
    if (poll(&fd, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return "";
    pending_.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace skarm::test
