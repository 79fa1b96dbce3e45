// Token buckets per client: a steady rate with a burst on top. Keys are client addresses
// or account ids, never tokens.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace skarm::server {

class RateLimiter {
 public:
  // rate 0 lets everything through.
  RateLimiter(double perSecond, double burst) : rate_(perSecond), burst_(burst) {}

  bool allow(const std::string& key);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point last;
  };
  double rate_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace skarm::server
