/*
 * Closes an interval that has run out, then counts a refusal as a repeat, writes it for one token
 * or holds it back. One mutex covers the counts, the tokens and the output call, so the output
 * must not call back into the log. Intervals end only inside refuse or flush, so a quiet log needs
 * flush to get its summary.
 */
#include "server/refusal_log.h"

#include <algorithm>
#include <vector>

namespace skarm::server {

RefusalLog::RefusalLog(Limits limits, std::function<void(std::string_view)> out)
    : limits_(limits),
      out_(std::move(out)),
      intervalStart_(Clock::now()),
      tokens_(limits.lineBurst),
      lastRefill_(intervalStart_) {}

void RefusalLog::refuse(std::string_view line, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (now - intervalStart_ >= limits_.interval) summarise(now);
  if (auto it = repeats_.find(std::string(line)); it != repeats_.end()) {
    ++it->second;
    return;
  }
  const double elapsed = std::chrono::duration<double>(now - lastRefill_).count();
  // A time older than the last refill must not take tokens away.
  if (elapsed > 0) {
    tokens_ = std::min(limits_.lineBurst, tokens_ + elapsed * limits_.linesPerSecond);
    lastRefill_ = now;
  }
  // A line held back is not remembered, so it may still be written later in the interval.
  if (repeats_.size() >= limits_.maxLines || tokens_ < 1) {
    ++heldBack_;
    return;
  }
  tokens_ -= 1;
  repeats_.emplace(line, 0);
  out_(line);
}

void RefusalLog::flush(Clock::time_point now, bool force) {
  std::lock_guard lock(mutex_);
  if (force || now - intervalStart_ >= limits_.interval) summarise(now);
}

void RefusalLog::summarise(Clock::time_point now) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - intervalStart_).count();
  const std::string span = " in the last " + std::to_string(std::max<long long>(1, seconds)) + " s";
  // Points at the map's keys, so the map is cleared only after the lines are written.
  std::vector<std::pair<const std::string*, uint64_t>> repeated;
  for (const auto& [line, count] : repeats_)
    if (count > 0) repeated.emplace_back(&line, count);
  const size_t shown = std::min(repeated.size(), limits_.summaries);
  std::partial_sort(repeated.begin(), repeated.begin() + static_cast<std::ptrdiff_t>(shown), repeated.end(),
                    [](const auto& a, const auto& b) { return a.second > b.second; });
  // With counts 50, 7 and 3, two summaries and 4 held back, the rest is 7.
  uint64_t rest = heldBack_;
  for (size_t i = 0; i < repeated.size(); ++i) {
    if (i < shown) out_(*repeated[i].first + " (and " + std::to_string(repeated[i].second) + " more" + span + ")");
    else rest += repeated[i].second;
  }
  if (rest > 0) out_(std::to_string(rest) + " further refusals" + span + " not shown line by line");
  repeats_.clear();
  heldBack_ = 0;
  intervalStart_ = now;
}

}  // namespace skarm::server
