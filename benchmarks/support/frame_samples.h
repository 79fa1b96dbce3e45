// Frame times and their mean, p99 and worst, with the fixed loop every client benchmark times
// as its reference. Free of google-benchmark, so the browser build's benchmark program uses
// them as well.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace skarm::bench {

// A fixed loop of dependent integer steps: about a millisecond of one core, no memory traffic.
inline uint64_t referenceLoop() {
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < (1 << 20); ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
  }
  return x;
}

// Times of single frames, in microseconds.
class FrameSamples {
 public:
  void add(double micros) { samples_.push_back(micros); }
  size_t count() const { return samples_.size(); }
  double mean() const {
    double sum = 0;
    for (double s : samples_) sum += s;
    return samples_.empty() ? 0 : sum / static_cast<double>(samples_.size());
  }
  double quantile(double q) const {
    if (samples_.empty()) return 0;
    std::vector<double> sorted = samples_;
    std::sort(sorted.begin(), sorted.end());
    const auto i = static_cast<size_t>(std::lround(q * static_cast<double>(sorted.size() - 1)));
    return sorted[std::min(i, sorted.size() - 1)];
  }
  double worst() const { return samples_.empty() ? 0 : *std::max_element(samples_.begin(), samples_.end()); }

 private:
  std::vector<double> samples_;
};

}  // namespace skarm::bench
