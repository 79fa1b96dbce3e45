#include "server/last_seen.h"

#include <pthread.h>

#include <algorithm>
#include <vector>

namespace skarm::server {

LastSeen::LastSeen(AccountStore& store, std::chrono::milliseconds every)
    : store_(store), every_(std::max(every, std::chrono::milliseconds(1))) {
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "skarm-lastseen");
    run();
  });
}

LastSeen::~LastSeen() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  flush();
}

void LastSeen::saw(int32_t id, int64_t at) {
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    int64_t& seen = pending_[id];
    seen = std::max(seen, at);
    full = pending_.size() >= kMaxPending;
  }
  if (full) wake_.notify_one();
}

bool LastSeen::flush() {
  std::lock_guard write(writing_);
  std::unordered_map<int32_t, int64_t> taken;
  {
    std::lock_guard lock(mutex_);
    taken.swap(pending_);
  }
  if (taken.empty()) return true;
  // In id order, so that two processes writing at once take the rows' locks in one order.
  std::vector<std::pair<int32_t, int64_t>> seen(taken.begin(), taken.end());
  std::sort(seen.begin(), seen.end());
  if (store_.recordLastSeen(seen)) return true;
  // Kept for the next try; a newer sighting meanwhile wins.
  std::lock_guard lock(mutex_);
  for (const auto& [id, at] : seen) {
    int64_t& kept = pending_[id];
    kept = std::max(kept, at);
  }
  return false;
}

void LastSeen::run() {
  std::unique_lock lock(mutex_);
  bool failed = false;
  while (!stopping_) {
    // After a failed write the next waits its interval, however many sightings wait.
    wake_.wait_for(lock, every_, [&] { return stopping_ || (!failed && pending_.size() >= kMaxPending); });
    if (stopping_) return;
    lock.unlock();
    failed = !flush();
    lock.lock();
  }
}

}  // namespace skarm::server
