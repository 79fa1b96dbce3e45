// Refusal lines with a bounded rate. A refusal is written at once the first time its line
// appears in an interval; repeats of the same line (the same client or account refused for
// the same reason) are only counted, and the interval ends with one summary line for the
// most repeated ones and one for everything held back. A flood of refused requests thus
// costs the log a few lines a second, not one per request.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace skarm::server {

class RefusalLog {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    std::chrono::seconds interval{10};
    double linesPerSecond = 20;  // first sightings written at once, beyond a burst
    double lineBurst = 100;
    size_t maxLines = 4096;  // different lines remembered per interval
    size_t summaries = 10;   // repeated lines summed up one by one at the end of an interval
  };

  RefusalLog(Limits limits, std::function<void(std::string_view)> out);

  void refuse(std::string_view line, Clock::time_point now);
  // Writes the summary when the interval is over, or at once with `force` (at a stop).
  void flush(Clock::time_point now, bool force);

 private:
  void summarise(Clock::time_point now);

  Limits limits_;
  std::function<void(std::string_view)> out_;
  std::mutex mutex_;
  Clock::time_point intervalStart_;
  std::unordered_map<std::string, uint64_t> repeats_;  // line, times seen again in this interval
  uint64_t heldBack_ = 0;                              // refusals neither written nor counted by line
  double tokens_;
  Clock::time_point lastRefill_;
};

}  // namespace skarm::server
