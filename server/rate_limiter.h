// Token buckets per client: a steady rate with a burst on top. Keys are client addresses
// or account ids, never tokens.
//
// Buckets are kept in the order they were last used. Each call looks at a few of the
// longest unused ones and forgets those that have refilled (a full bucket is what a new
// client gets anyway), so the table follows the clients of the last few seconds and one
// call costs the same with ten clients or a million.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace skarm::server {

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  // rate 0 lets everything through. Past `maxClients` the longest unused bucket goes even
  // if it has not refilled: that client then starts again with a full burst.
  RateLimiter(double perSecond, double burst, size_t maxClients = 200000)
      : rate_(perSecond), burst_(burst), maxClients_(maxClients) {}

  bool allow(const std::string& key) { return allow(key, Clock::now()); }
  bool allow(const std::string& key, Clock::time_point now);

  size_t clients() const;
  // Old buckets the last call looked at to forget them: what keeps the cost per call bounded.
  size_t examinedLastCall() const;

 private:
  struct Bucket {
    std::string key;
    double tokens;
    Clock::time_point last;
  };
  double refilled(const Bucket& b, Clock::time_point now) const;

  double rate_;
  double burst_;
  size_t maxClients_;
  mutable std::mutex mutex_;
  std::list<Bucket> byUse_;  // most recently used first
  std::unordered_map<std::string, std::list<Bucket>::iterator> buckets_;
  size_t examined_ = 0;
};

}  // namespace skarm::server
