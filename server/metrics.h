// What the server did, for the operator: requests by endpoint and status, their latency
// histograms, the store's transactions, retries and errors, and refusals by the rate limits,
// written in the Prometheus text format. Counting costs a few atomic additions per request.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/account_store.h"

namespace skarm::server {

class Metrics {
 public:
  // Endpoints are the server's own routes; any other path counts as "other", so that
  // outside paths never make new series.
  static constexpr std::array<std::string_view, 11> kEndpoints = {
      "/create",      "/login",   "/event",   "/shop/promo", "/shop/slot/name", "/shop/slot/cost", "/shop/box/cost",
      "/battle_seed", "/healthz", "/metrics", "other"};
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

  // The endpoint a request path counts under.
  static std::string_view endpointOf(std::string_view path);

  void observe(std::string_view path, int status, std::chrono::nanoseconds duration);
  void countAccountRateRefusal() { ++accountRateRefusals_; }

  // Battle verification: the outcome of each re-run, and the battle reports that no verified
  // replay backs, by why (refused under enforce, credited and counted under log).
  static constexpr std::array<std::string_view, 4> kVerifyOutcomes = {"verified", "mismatched", "timed_out", "failed"};
  static constexpr std::array<std::string_view, 8> kUnbackedReasons = {
      "no_replay", "queue_full", "not_verified", "other_build", "outcome", "repeat", "seed", "bad_replay"};
  void countVerifyOutcome(std::string_view outcome);
  void countUnbacked(std::string_view reason, bool refused);
  // Once verification is on: the replays waiting for a re-run, read when rendered.
  void setVerifyQueue(std::function<int()> queueLength) { verifyQueue_ = std::move(queueLength); }

  // The whole exposition, with the store's own counters.
  std::string render(const StoreCounters& store) const;

 private:
  // Status classes kept apart: 2xx, 4xx but 429, 429, 5xx, other.
  static constexpr std::array<std::string_view, 5> kStatuses = {"200", "4xx", "429", "5xx", "other"};
  static size_t statusIndex(int status);

  struct Series {
    std::array<std::atomic<uint64_t>, kStatuses.size()> byStatus{};
    std::array<std::atomic<uint64_t>, kBuckets.size() + 1> buckets{};  // the last one is +Inf
    std::atomic<uint64_t> nanos{0};
  };
  std::array<Series, kEndpoints.size()> series_{};
  std::atomic<uint64_t> accountRateRefusals_{0};
  std::array<std::atomic<uint64_t>, kVerifyOutcomes.size()> verifyOutcomes_{};
  std::array<std::atomic<uint64_t>, kUnbackedReasons.size()> unbacked_{};
  std::atomic<uint64_t> verifyRefused_{0};
  std::function<int()> verifyQueue_;
};

}  // namespace skarm::server
