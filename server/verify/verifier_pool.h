// Re-runs the replays that come with battle reports, each in a child process of the game's own
// `skarm verify`, never inside the server: a hostile replay can crash or stall only its child.
// Every child has CPU-time and memory limits and a wall-clock deadline after which it is
// killed; at most `children` run at once and at most `maxQueued` wait behind them. Whoever
// submits hears the outcome through a completion, on one of the pool's own threads.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace skarm::server {

// What the server does with a battle report's replay: nothing, re-runs it and counts what it
// finds while crediting as before, or credits only what a re-run backs.
enum class VerifyMode { Off, Log, Enforce };
std::optional<VerifyMode> verifyModeOf(std::string_view name);
std::string_view verifyModeName(VerifyMode mode);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's program maps terabytes of shadow memory it never touches, which no limit of
// the address space lets it start with; such a build serves tests, never players.
inline constexpr uint64_t kDefaultVerifierMemory = 0;
#else
inline constexpr uint64_t kDefaultVerifierMemory = uint64_t{2} << 30;
#endif

struct VerifierLimits {
  std::string program;  // the `skarm` binary; "" finds it next to the running program
  int children = 0;     // 0: one fewer than the cores, at least one
  int maxQueued = 64;   // replays waiting for a child; beyond, submit() refuses at once
  int cpuSeconds = 20;  // RLIMIT_CPU of each child
  // RLIMIT_AS of each child (0: none): the game's own address space (its libraries, its
  // threads) with room to spare, far below what a replay that asks for memory would take.
  uint64_t memoryBytes = kDefaultVerifierMemory;
  std::chrono::milliseconds wallTimeout{20000};  // then the child is killed
};

// The limits' defaults with the program and the children resolved.
VerifierLimits resolvedLimits(VerifierLimits limits);

struct VerifyOutcome {
  enum class Kind {
    Verified,    // the re-run came to every recorded checkpoint and the recorded outcome
    Mismatched,  // it ran and went elsewhere
    TimedOut,    // killed at the wall-clock deadline or by its CPU limit
    Failed,      // it could not run or gave no answer: a bad replay, another build, a crash, no memory
  };
  Kind kind = Kind::Failed;
  std::string buildId;
  std::string result;  // "won", "lost" or "left", as re-run
  int32_t trophyChange = 0;
  uint32_t ticks = 0;
  std::string why;  // for the log; "" when verified
};
std::string_view outcomeName(VerifyOutcome::Kind kind);

// Reads the one JSON line of `skarm verify` and how the child ended.
VerifyOutcome readVerifyOutput(std::string_view output, int waitStatus);

// One child, start to end, on the calling thread: the replay goes through a private file in
// `folder`. When `stop` turns true the child is killed and the outcome is a failure.
VerifyOutcome runVerifier(const VerifierLimits& limits, const std::string& folder, const std::string& replay,
                          const std::atomic<bool>* stop = nullptr);

class VerifierPool {
 public:
  using Done = std::function<void(const VerifyOutcome&)>;

  // False with `error` when no private folder can be made or the program is not there.
  static std::unique_ptr<VerifierPool> create(VerifierLimits limits, std::string& error);
  ~VerifierPool();  // kills what runs, tells what waits that it failed, removes its folder
  VerifierPool(const VerifierPool&) = delete;
  VerifierPool& operator=(const VerifierPool&) = delete;

  // Kills what runs and tells what waits that it failed; later submits are refused.
  void stop();

  // False when the queue is full or the pool stops: `done` is then never called.
  bool submit(std::string replay, Done done);

  // Replays waiting for a child, and children running.
  int queued() const;
  int running() const;
  const VerifierLimits& limits() const { return limits_; }

 private:
  VerifierPool(VerifierLimits limits, std::string folder);
  void work();

  struct Job {
    std::string replay;
    Done done;
  };
  VerifierLimits limits_;
  std::string folder_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  int running_ = 0;
  bool stopping_ = false;
  std::atomic<bool> stop_{false};
};

}  // namespace skarm::server
