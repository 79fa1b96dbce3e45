#include "server/verify/verifier_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace skarm::server {

namespace {

using Clock = std::chrono::steady_clock;

// What a child may print: one line of a few hundred bytes; past this it is not our program.
constexpr size_t kMaxOutput = 8192;

std::atomic<uint64_t> jobNumber{0};

std::string programDirectory() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

VerifyOutcome failed(std::string why) {
  VerifyOutcome out;
  out.kind = VerifyOutcome::Kind::Failed;
  out.why = std::move(why);
  return out;
}

}  // namespace

std::optional<VerifyMode> verifyModeOf(std::string_view name) {
  if (name == "off") return VerifyMode::Off;
  if (name == "log") return VerifyMode::Log;
  if (name == "enforce") return VerifyMode::Enforce;
  return std::nullopt;
}

std::string_view verifyModeName(VerifyMode mode) {
  switch (mode) {
    case VerifyMode::Off: return "off";
    case VerifyMode::Log: return "log";
    case VerifyMode::Enforce: return "enforce";
  }
  return "off";
}

std::string_view outcomeName(VerifyOutcome::Kind kind) {
  switch (kind) {
    case VerifyOutcome::Kind::Verified: return "verified";
    case VerifyOutcome::Kind::Mismatched: return "mismatched";
    case VerifyOutcome::Kind::TimedOut: return "timed_out";
    case VerifyOutcome::Kind::Failed: return "failed";
  }
  return "failed";
}

VerifierLimits resolvedLimits(VerifierLimits limits) {
  if (limits.program.empty()) limits.program = programDirectory() + "/skarm";
  if (limits.children <= 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    limits.children = cores > 1 ? static_cast<int>(cores) - 1 : 1;
  }
  limits.maxQueued = std::max(0, limits.maxQueued);
  limits.cpuSeconds = std::max(1, limits.cpuSeconds);
  if (limits.wallTimeout.count() <= 0) limits.wallTimeout = std::chrono::milliseconds(1);
  return limits;
}

VerifyOutcome readVerifyOutput(std::string_view output, int waitStatus) {
  if (WIFSIGNALED(waitStatus)) {
    const int sig = WTERMSIG(waitStatus);
    if (sig == SIGXCPU) {
      VerifyOutcome out;
      out.kind = VerifyOutcome::Kind::TimedOut;
      out.why = "the re-run passed its CPU-time limit";
      return out;
    }
    return failed("the re-run was stopped by signal " + std::to_string(sig));
  }
  const size_t end = output.find('\n');
  const auto line = output.substr(0, end);
  auto json = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return failed("the re-run gave no answer");
  if (auto e = json.find("error"); e != json.end() && e->is_string()) return failed(e->get<std::string>());
  auto text = [&](const char* key) {
    auto v = json.find(key);
    return v != json.end() && v->is_string() ? v->get<std::string>() : std::string();
  };
  auto matched = json.find("matched");
  auto change = json.find("trophy_change");
  auto ticks = json.find("ticks");
  if (matched == json.end() || !matched->is_boolean() || change == json.end() || !change->is_number_integer() ||
      ticks == json.end() || !ticks->is_number_unsigned())
    return failed("the re-run's answer lacks its outcome");
  const int64_t c = change->get<int64_t>();
  const uint64_t t = ticks->get<uint64_t>();
  if (c < INT32_MIN || c > INT32_MAX || t > UINT32_MAX) return failed("the re-run's answer is out of range");
  VerifyOutcome out;
  out.buildId = text("build_id");
  out.result = text("outcome");
  out.trophyChange = static_cast<int32_t>(c);
  out.ticks = static_cast<uint32_t>(t);
  if (matched->get<bool>()) {
    out.kind = VerifyOutcome::Kind::Verified;
  } else {
    out.kind = VerifyOutcome::Kind::Mismatched;
    auto mismatches = json.find("checkpoint_mismatches");
    out.why = "the re-run went elsewhere";
    if (mismatches != json.end() && mismatches->is_number_unsigned())
      out.why += " (" + std::to_string(mismatches->get<uint64_t>()) + " checkpoints differ)";
  }
  return out;
}

namespace {

// A new file only this process can read: the folder is the pool's own (0700), the name is new
// (O_EXCL).
bool writePrivateFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = writeAll(fd, bytes);
  ::close(fd);
  if (!written) ::unlink(path.c_str());
  return written;
}

// The child, started on `file` with its limits; its output is `output`. -1 when it could not be.
pid_t startChild(const VerifierLimits& limits, const std::string& folder, const std::string& file, int& output) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return -1;
  const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (devNull < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return -1;
  }
  // Everything the child uses is made before the fork: after it, in a process of many
  // threads, the child may only call what is safe in a signal handler.
  std::string program = limits.program, verb = "verify", path = file;
  char* argv[] = {program.data(), verb.data(), path.data(), nullptr};
  std::string tmp = "TMPDIR=" + folder, home = "HOME=" + folder, sdl = "SDL_VIDEODRIVER=dummy",
              audio = "SDL_AUDIODRIVER=dummy", pathVar = "PATH=/usr/bin:/bin";
  char* envp[] = {tmp.data(), home.data(), sdl.data(), audio.data(), pathVar.data(), nullptr};
  const rlimit cpu{static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1};
  const rlimit memory{static_cast<rlim_t>(limits.memoryBytes), static_cast<rlim_t>(limits.memoryBytes)};
  const rlimit noCore{0, 0};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(devNull, 0);
    ::dup2(out[1], 1);
    ::dup2(devNull, 2);
    // Nothing of the server's (its sockets, its database) reaches the child.
    ::syscall(SYS_close_range, 3U, ~0U, 0U);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (memory.rlim_cur != 0) ::setrlimit(RLIMIT_AS, &memory);
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(devNull);
  if (pid < 0) ::close(out[0]);
  else output = out[0];
  return pid;
}

bool stopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Reads what the child prints until it closes its output; false at the deadline or the stop.
bool readOutput(int fd, Clock::time_point deadline, const std::atomic<bool>* stop, std::string& output) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || stopped(stop)) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (ready <= 0) continue;
    char buf[1024];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    if (output.size() < kMaxOutput) output.append(buf, std::min<size_t>(static_cast<size_t>(n), kMaxOutput));
  }
}

// Waits for the child to end by the deadline; false (and the child still there) past it.
bool reapBy(pid_t pid, Clock::time_point deadline, const std::atomic<bool>* stop, int& status) {
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return true;  // not ours to wait for any more
    if (Clock::now() >= deadline || stopped(stop)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

VerifyOutcome runVerifier(const VerifierLimits& limits, const std::string& folder, const std::string& replay,
                          const std::atomic<bool>* stop) {
  const std::string path = folder + "/battle-" + std::to_string(++jobNumber) + ".skrp";
  if (!writePrivateFile(path, replay)) return failed("the replay could not be written for the re-run");
  struct Unlink {
    const std::string& path;
    ~Unlink() { ::unlink(path.c_str()); }
  } unlinkAfter{path};

  int outputFd = -1;
  const pid_t pid = startChild(limits, folder, path, outputFd);
  if (pid < 0) return failed("the re-run could not be started");
  const auto deadline = Clock::now() + limits.wallTimeout;
  std::string output;
  // A child that closed its output may still run: it is waited for by the same deadline.
  int status = 0;
  const bool ended = readOutput(outputFd, deadline, stop, output) && reapBy(pid, deadline, stop, status);
  ::close(outputFd);
  if (!ended) {
    // Always reaped: killed first, so the wait is short.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (stopped(stop)) return failed("the server stops");
    VerifyOutcome o;
    o.kind = VerifyOutcome::Kind::TimedOut;
    o.why = "the re-run passed its time limit of " + std::to_string(limits.wallTimeout.count()) + " ms";
    return o;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127 && output.empty())
    return failed("the verifier program " + limits.program + " could not be run");
  return readVerifyOutput(output, status);
}

std::unique_ptr<VerifierPool> VerifierPool::create(VerifierLimits limits, std::string& error) {
  limits = resolvedLimits(std::move(limits));
  if (::access(limits.program.c_str(), X_OK) != 0) {
    error = "the verifier program " + limits.program + " is not there or cannot be run";
    return nullptr;
  }
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "skarm-verify-XXXXXX").string();
  if (ec) pattern = "/tmp/skarm-verify-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    error = "no private folder for the replays under re-run";
    return nullptr;
  }
  std::unique_ptr<VerifierPool> pool(new VerifierPool(std::move(limits), pattern));
  return pool;
}

VerifierPool::VerifierPool(VerifierLimits limits, std::string folder)
    : limits_(std::move(limits)), folder_(std::move(folder)) {
  for (int i = 0; i < limits_.children; ++i) threads_.emplace_back([this] { work(); });
}

VerifierPool::~VerifierPool() {
  stop();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

void VerifierPool::stop() {
  std::deque<Job> left;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    stop_ = true;
    left.swap(queue_);
    ready_.notify_all();
  }
  for (auto& job : left) job.done(failed("the server stops"));
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

bool VerifierPool::submit(std::string replay, Done done) {
  std::lock_guard lock(mutex_);
  if (stopping_ || static_cast<int>(queue_.size()) + running_ >= limits_.children + limits_.maxQueued) return false;
  queue_.push_back(Job{std::move(replay), std::move(done)});
  ready_.notify_one();
  return true;
}

int VerifierPool::queued() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

int VerifierPool::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void VerifierPool::work() {
  pthread_setname_np(pthread_self(), "skarm-verify");
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    const VerifyOutcome outcome = runVerifier(limits_, folder_, job.replay, &stop_);
    job.done(outcome);
    job = {};
    lock.lock();
    --running_;
  }
}

}  // namespace skarm::server
