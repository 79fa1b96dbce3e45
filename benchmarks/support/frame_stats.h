// What every client benchmark reports beside its own figures, so that they read the same on a
// busy shared machine as on a quiet one: the machine's reference (a fixed CPU loop timed in
// the same run) and per-frame times with their worst case and p99 beside the mean. Times are
// the thread's CPU time, so a busy neighbour on the machine does not make a frame look slow.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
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

// The calling thread's own CPU time: on a shared machine a frame that was merely pushed off
// the core by somebody else's work does not count as slow.
inline double nowMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// The reference loop's time in microseconds: the median of a few runs, taken now.
inline double referenceMicros() {
  std::vector<double> runs;
  for (int i = 0; i < 9; ++i) {
    const double start = nowMicros();
    benchmark::DoNotOptimize(referenceLoop());
    runs.push_back(nowMicros() - start);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

// Times of single frames in microseconds.
class FrameTimes {
 public:
  template <class Step>
  void time(Step step) {
    const double start = nowMicros();
    step();
    samples_.push_back(nowMicros() - start);
  }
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

  // Mean, p99 and worst in microseconds and as multiples of the reference loop measured in
  // this run, and the number of frames they cover.
  void report(benchmark::State& state, double referenceUs) const {
    state.counters["frames"] = static_cast<double>(count());
    state.counters["mean_us"] = mean();
    state.counters["p99_us"] = quantile(0.99);
    state.counters["worst_us"] = worst();
    state.counters["ref_us"] = referenceUs;
    state.counters["mean/ref"] = mean() / referenceUs;
    state.counters["p99/ref"] = quantile(0.99) / referenceUs;
    state.counters["worst/ref"] = worst() / referenceUs;
  }

 private:
  std::vector<double> samples_;
};

}  // namespace skarm::bench
