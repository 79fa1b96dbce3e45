// What the server benchmarks report for a run of timed requests: the rate, and p50, p99 and
// the worst case of the single requests' latencies, so that a figure never hides its tail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace skarm::bench {

struct LatencySummary {
  double perSecond = 0;  // requests answered per second of the run's wall time
  double p50us = 0, p99us = 0, worstUs = 0;
  size_t requests = 0;
};

// The summary of latencies in microseconds, gathered per client thread, over a run of
// `seconds` of wall time.
inline LatencySummary summariseLatencies(const std::vector<std::vector<double>>& perThread, double seconds) {
  std::vector<double> all;
  for (const auto& latencies : perThread) all.insert(all.end(), latencies.begin(), latencies.end());
  LatencySummary s;
  if (all.empty()) return s;
  std::sort(all.begin(), all.end());
  s.requests = all.size();
  s.perSecond = seconds > 0 ? static_cast<double>(all.size()) / seconds : 0;
  s.p50us = all[all.size() / 2];
  s.p99us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  s.worstUs = all.back();
  return s;
}

}  // namespace skarm::bench
