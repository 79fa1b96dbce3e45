#include "server/commit_pacing.h"

#include <algorithm>

namespace skarm::server {

namespace {

using Clock = CommitPacing::Clock;

constexpr int kStampBits = 64 - 20;
constexpr uint64_t kStampMask = (uint64_t{1} << kStampBits) - 1;

uint64_t stampOf(Clock::time_point t) {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
  return static_cast<uint64_t>(us) & kStampMask;
}

int64_t averaged(int64_t average, int64_t sample) { return average + (sample - average) / 8; }

}  // namespace

void CommitPacing::committed(Clock::duration took, const std::vector<int32_t>& accounts, Clock::time_point now) {
  const int64_t ns = std::chrono::nanoseconds(took).count();
  commitNs_ = commitNs_ == 0 ? ns : averaged(commitNs_, ns);
  const uint64_t stamp = stampOf(now) << kIdBits;
  constexpr uint64_t kIdMask = (uint64_t{1} << kIdBits) - 1;
  for (int32_t id : accounts) {
    if (id <= 0) continue;
    const auto key = static_cast<uint32_t>(id);
    answeredAt_[key % kSlots].store(stamp | (key & kIdMask), std::memory_order_relaxed);
  }
}

void CommitPacing::arriving(int32_t account, Clock::time_point now) {
  if (account <= 0) return;
  constexpr uint64_t kIdMask = (uint64_t{1} << kIdBits) - 1;
  const auto key = static_cast<uint32_t>(account);
  std::atomic<uint64_t>& slot = answeredAt_[key % kSlots];
  uint64_t seen = slot.load(std::memory_order_relaxed);
  // One sample per answer, and none from another account that shares the slot.
  if (seen == 0 || (seen & kIdMask) != (key & kIdMask) || !slot.compare_exchange_strong(seen, 0)) return;
  const uint64_t backUs = (stampOf(now) - (seen >> kIdBits)) & kStampMask;
  const int64_t sample = std::min<int64_t>(static_cast<int64_t>(backUs) * 1000, kLateReturnNs);
  int64_t average = returnNs_.load(std::memory_order_relaxed);
  while (!returnNs_.compare_exchange_weak(average, averaged(average, sample), std::memory_order_relaxed)) {
  }
}

Clock::duration CommitPacing::budget() const { return std::min<Clock::duration>(commitEstimate(), kMaxGather); }

// The gathering waits for the last of them, which comes later than the average one; and
// without waiting, the callers split into two groups that take turns, each flushed while the
// other comes back, which is as good unless they come back well within a commit.
bool CommitPacing::worthWaitingForReturns() const { return commitNs_ > 0 && 2 * returnEstimate() < commitEstimate(); }

}  // namespace skarm::server
