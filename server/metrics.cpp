/*
 * Sorts each observed request into a fixed table of counters, one row per endpoint, and prints the
 * totals as Prometheus text. A path is first reduced to an endpoint name, which picks the row;
 * status and duration then pick the slots in it. The counters are atomics bumped without a lock,
 * so a render that runs alongside requests may show one counter a step ahead of another. The
 * verification counters are kept apart and printed only once a queue length callback is set.
 */
#include "server/metrics.h"

#include <cstdio>

#include "core/protocol.h"

namespace skarm::server {

// The view returned points at a constant, not into the path, so it may outlive the request.
std::string_view Metrics::endpointOf(std::string_view path) {
  // The shop slots are six paths of two kinds.
  if (path.rfind("/shop/characters_slot", 0) == 0) {
    // A slot path with neither ending falls through and ends as "other".
    if (path.size() > 5 && path.substr(path.size() - 5) == "/name") return "/shop/slot/name";
    if (path.size() > 5 && path.substr(path.size() - 5) == "/cost") return "/shop/slot/cost";
  }
  if (path == protocol::BigBoxGoldCostPath || path == protocol::BigBoxGemsCostPath) return "/shop/box/cost";
  for (size_t i = 0; i + 1 < kEndpoints.size(); ++i)
    if (path == kEndpoints[i]) return kEndpoints[i];
  return "other";
}

// The result indexes kStatuses, so both orders must stay the same: 204 gives 0, 404 gives 1, 302
// gives 4.
size_t Metrics::statusIndex(int status) {
  if (status >= 200 && status < 300) return 0;
  // Tested before the 4xx range, which would otherwise swallow it.
  if (status == 429) return 2;
  if (status >= 400 && status < 500) return 1;
  if (status >= 500 && status < 600) return 3;
  return 4;
}

void Metrics::observe(std::string_view path, int status, std::chrono::nanoseconds duration) {
  const std::string_view endpoint = endpointOf(path);
  // The search stops at the last entry, "other", so the index is in range even without a match.
  size_t e = 0;
  while (e + 1 < kEndpoints.size() && kEndpoints[e] != endpoint) ++e;
  Series& s = series_[e];
  ++s.byStatus[statusIndex(status)];
  const double seconds = std::chrono::duration<double>(duration).count();
  // Bounds are inclusive: 3 ms passes 0.0025 but not 0.005 and lands in slot 3. Anything over 2.5
  // s lands in the extra slot past the bounds.
  size_t b = 0;
  while (b < kBuckets.size() && seconds > kBuckets[b]) ++b;
  ++s.buckets[b];
  // A negative duration adds nothing; cast to unsigned it would wrap to a huge sum.
  s.nanos += static_cast<uint64_t>(duration.count() > 0 ? duration.count() : 0);
}

// An outcome missing from kVerifyOutcomes is dropped silently.
void Metrics::countVerifyOutcome(std::string_view outcome) {
  for (size_t i = 0; i < kVerifyOutcomes.size(); ++i)
    if (kVerifyOutcomes[i] == outcome) ++verifyOutcomes_[i];
}

void Metrics::countUnbacked(std::string_view reason, bool refused) {
  for (size_t i = 0; i < kUnbackedReasons.size(); ++i)
    if (kUnbackedReasons[i] == reason) ++unbacked_[i];
  // Counted whether or not the reason was recognised.
  if (refused) ++verifyRefused_;
}

std::string Metrics::render(const StoreCounters& store) const {
  std::string out;
  char line[256];
  auto add = [&](const char* format, auto... args) {
    // Text beyond 255 characters is cut, its newline included, so formats must stay short.
    std::snprintf(line, sizeof line, format, args...);
    out += line;
  };
  out += "# HELP skarm_requests_total Requests answered, by endpoint and status.\n";
  out += "# TYPE skarm_requests_total counter\n";
  for (size_t e = 0; e < kEndpoints.size(); ++e)
    for (size_t st = 0; st < kStatuses.size(); ++st)
      if (const uint64_t n = series_[e].byStatus[st])
        add("skarm_requests_total{endpoint=\"%s\",status=\"%s\"} %llu\n", std::string(kEndpoints[e]).c_str(),
            std::string(kStatuses[st]).c_str(), static_cast<unsigned long long>(n));

  out += "# HELP skarm_request_duration_seconds Time from a request's first byte to its reply.\n";
  out += "# TYPE skarm_request_duration_seconds histogram\n";
  for (size_t e = 0; e < kEndpoints.size(); ++e) {
    const Series& s = series_[e];
    const std::string name(kEndpoints[e]);
    // Slots hold separate counts, while Prometheus wants each bucket to include the smaller ones:
    // slots 2, 3, 0 print as 2, 5, 5.
    uint64_t cumulative = 0;
    for (size_t b = 0; b < kBuckets.size(); ++b) {
      cumulative += s.buckets[b];
      add("skarm_request_duration_seconds_bucket{endpoint=\"%s\",le=\"%g\"} %llu\n", name.c_str(), kBuckets[b],
          static_cast<unsigned long long>(cumulative));
    }
    cumulative += s.buckets[kBuckets.size()];
    add("skarm_request_duration_seconds_bucket{endpoint=\"%s\",le=\"+Inf\"} %llu\n", name.c_str(),
        static_cast<unsigned long long>(cumulative));
    add("skarm_request_duration_seconds_sum{endpoint=\"%s\"} %.6f\n", name.c_str(), s.nanos.load() / 1e9);
    // Reuses the running total, so the count equals the +Inf bucket even if requests arrive
    // meanwhile.
    add("skarm_request_duration_seconds_count{endpoint=\"%s\"} %llu\n", name.c_str(),
        static_cast<unsigned long long>(cumulative));
  }

  auto counter = [&](const char* name, const char* help, uint64_t value) {
    // The name goes in three times and shares one line buffer with the help text.
    add("# HELP %s %s\n# TYPE %s counter\n%s %llu\n", name, help, name, name, static_cast<unsigned long long>(value));
  };
  counter("skarm_store_commits_total", "Store transactions committed (SQLite: groups of changes).",
          store.commits.load());
  counter("skarm_store_rollbacks_total", "Store transactions rolled back.", store.rollbacks.load());
  counter("skarm_store_retries_total", "Store transactions run again after a conflict or a lost connection.",
          store.retries.load());
  counter("skarm_store_errors_total", "Store calls that failed and were refused.", store.errors.load());

  out += "# HELP skarm_rate_limit_refusals_total Requests refused by a rate limit.\n";
  out += "# TYPE skarm_rate_limit_refusals_total counter\n";
  uint64_t byAddress = 0;
  // Slot 2 is the 429 one from statusIndex, summed over the endpoints.
  for (const Series& s : series_) byAddress += s.byStatus[2];
  add("skarm_rate_limit_refusals_total{limit=\"address\"} %llu\n", static_cast<unsigned long long>(byAddress));
  add("skarm_rate_limit_refusals_total{limit=\"account\"} %llu\n",
      static_cast<unsigned long long>(accountRateRefusals_.load()));

  if (!verifyQueue_) return out;
  out += "# HELP skarm_verify_battles_total Battle replays re-run, by outcome.\n";
  out += "# TYPE skarm_verify_battles_total counter\n";
  for (size_t i = 0; i < kVerifyOutcomes.size(); ++i)
    add("skarm_verify_battles_total{outcome=\"%s\"} %llu\n", std::string(kVerifyOutcomes[i]).c_str(),
        static_cast<unsigned long long>(verifyOutcomes_[i].load()));
  out += "# HELP skarm_verify_unbacked_total Battle reports no verified replay backs, by why.\n";
  out += "# TYPE skarm_verify_unbacked_total counter\n";
  for (size_t i = 0; i < kUnbackedReasons.size(); ++i)
    add("skarm_verify_unbacked_total{reason=\"%s\"} %llu\n", std::string(kUnbackedReasons[i]).c_str(),
        static_cast<unsigned long long>(unbacked_[i].load()));
  counter("skarm_verify_refused_total", "Battle reports refused for want of a verified replay.", verifyRefused_.load());
  out += "# HELP skarm_verify_queue_length Battle replays waiting for a re-run.\n";
  out += "# TYPE skarm_verify_queue_length gauge\n";
  add("skarm_verify_queue_length %d\n", verifyQueue_());
  return out;
}

}  // namespace skarm::server
