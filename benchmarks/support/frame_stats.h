// What every client benchmark reports beside its own figures, so that they read the same on a
// busy shared machine as on a quiet one: the machine's reference (a fixed CPU loop timed in
// the same run) and per-frame times with their worst case and p99 beside the mean. Times are
// the thread's CPU time, so a busy neighbour on the machine does not make a frame look slow.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

#include "benchmarks/support/frame_samples.h"

namespace skarm::bench {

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

// Times of single frames in microseconds, with google-benchmark's counters.
class FrameTimes : public FrameSamples {
 public:
  template <class Step>
  void time(Step step) {
    const double start = nowMicros();
    step();
    add(nowMicros() - start);
  }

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
};

}  // namespace skarm::bench
