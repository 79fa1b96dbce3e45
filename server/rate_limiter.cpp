/*
 * Spends one token per allowed call from the bucket of the caller's key. The list orders buckets
 * by use and the map points into it, so both change together under the mutex. A call first drops
 * old buckets from the tail, then finds or creates its own.
 */
#include "server/rate_limiter.h"

#include <algorithm>

namespace skarm::server {

namespace {
// Two forgotten per call outpace the one a new client adds, so the table shrinks back.
constexpr size_t kExaminedPerCall = 2;
}  // namespace

double RateLimiter::refilled(const Bucket& b, Clock::time_point now) const {
  const double elapsed = std::max(0.0, std::chrono::duration<double>(now - b.last).count());
  return std::min(burst_, b.tokens + elapsed * rate_);
}

bool RateLimiter::allow(const std::string& key, Clock::time_point now) {
  if (rate_ <= 0) return true;
  std::lock_guard lock(mutex_);
  examined_ = 0;
  while (examined_ < kExaminedPerCall && !byUse_.empty()) {
    ++examined_;
    const Bucket& oldest = byUse_.back();
    if (oldest.key == key || (refilled(oldest, now) < burst_ && buckets_.size() < maxClients_)) break;
    // The map entry goes first, because `oldest` refers into the list node that pop_back destroys.
    buckets_.erase(oldest.key);
    byUse_.pop_back();
  }
  auto found = buckets_.find(key);
  if (found == buckets_.end()) {
    byUse_.push_front(Bucket{key, burst_, now});
    found = buckets_.emplace(key, byUse_.begin()).first;
  } else {
    // Splicing moves the node without invalidating the iterator stored in the map.
    byUse_.splice(byUse_.begin(), byUse_, found->second);
    found->second->tokens = refilled(*found->second, now);
    found->second->last = now;
  }
  Bucket& b = *found->second;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

size_t RateLimiter::clients() const {
  std::lock_guard lock(mutex_);
  return buckets_.size();
}

size_t RateLimiter::examinedLastCall() const {
  std::lock_guard lock(mutex_);
  return examined_;
}

}  // namespace skarm::server
