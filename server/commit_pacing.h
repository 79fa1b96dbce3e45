// How long the store's writer gathers changes before it commits them together.
//
// A commit costs one fsync whatever it holds, so the more changes it takes the better, but
// every change in it waits for the slowest arrival. Two kinds of callers are worth waiting
// for: those already inside the store on their way to the queue (a read away, microseconds),
// and the callers just answered, when they come back with their next change well within a
// commit's time (a benchmark on loopback, a slow disk). Otherwise waiting only idles the disk:
// the next changes queue while this commit is being flushed and ride the one after it.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

namespace skarm::server {

class CommitPacing {
 public:
  using Clock = std::chrono::steady_clock;

  // The longest gathering, whatever the estimates say.
  static constexpr Clock::duration kMaxGather = std::chrono::milliseconds(2);
  // Later than this a caller counts as not coming back soon, however late it is.
  static constexpr int64_t kLateReturnNs = 50'000'000;

  // The writer made a commit of these accounts' changes durable in `took` and answers them
  // now. Writer thread only.
  void committed(Clock::duration took, const std::vector<int32_t>& accounts, Clock::time_point now);
  // A change of `account` is on its way (its caller entered the store). Any thread.
  void arriving(int32_t account, Clock::time_point now);

  // How long the writer may gather from the first queued change on: about a commit's time,
  // never more than kMaxGather. Writer thread only.
  Clock::duration budget() const;
  // Whether the callers just answered come back well within a commit's time, so that waiting
  // for them saves them a whole commit.
  bool worthWaitingForReturns() const;

  Clock::duration commitEstimate() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(commitNs_));
  }
  Clock::duration returnEstimate() const {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(returnNs_.load(std::memory_order_relaxed)));
  }

 private:
  // When each account's last change was answered, in microseconds of the steady clock,
  // packed with the low bits of its id: a lossy table, enough for an estimate.
  static constexpr size_t kSlots = 1024;
  static constexpr int kIdBits = 20;
  std::array<std::atomic<uint64_t>, kSlots> answeredAt_{};
  int64_t commitNs_ = 0;  // moving average of a commit's time
  // Moving average of how soon an answered caller comes back; until it is known, callers are
  // taken to come back late, as players over a network do.
  std::atomic<int64_t> returnNs_{kLateReturnNs};
};

}  // namespace skarm::server
