// Closed-loop HTTP load on loopback for the server benchmarks: N client threads, each on its
// own kept-alive connection, send a fixed number of form posts one after the other and time
// each one. Bounded by its counts and the read timeout, so it always ends.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/latency_summary.h"

namespace skarm::bench {

struct LoadFigures : LatencySummary {
  int failed = 0;  // requests without an answer, or with one `failedReply` refused
};

struct LoadPlan {
  std::vector<int> ports;  // connection t goes to ports[t % size]
  std::string path;
  int connections = 1;
  int requests = 1;  // per connection
  // The form of request i of connection t.
  std::function<std::string(int t, int i)> body;
  // Whether an answer counts as failed; by default anything but 200.
  std::function<bool(const httplib::Result&)> failedReply = [](const httplib::Result& res) {
    return !res || res->status != 200;
  };
  int readTimeoutSeconds = 30;
};

inline LoadFigures runLoad(const LoadPlan& plan) {
  using Steady = std::chrono::steady_clock;
  std::vector<std::vector<double>> latencies(static_cast<size_t>(plan.connections));
  std::atomic<int> failed{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < plan.connections; ++t)
    pool.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", plan.ports[static_cast<size_t>(t) % plan.ports.size()]);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(plan.readTimeoutSeconds, 0);
      auto& mine = latencies[static_cast<size_t>(t)];
      mine.reserve(static_cast<size_t>(plan.requests));
      while (!go) std::this_thread::yield();
      for (int i = 0; i < plan.requests; ++i) {
        const std::string form = plan.body(t, i);
        const auto start = Steady::now();
        auto res = client.Post(plan.path, form, "application/x-www-form-urlencoded");
        mine.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        if (plan.failedReply(res)) ++failed;
      }
    });
  const auto start = Steady::now();
  go = true;
  for (auto& t : pool) t.join();
  LoadFigures f;
  static_cast<LatencySummary&>(f) = summariseLatencies(latencies,
                                                       std::chrono::duration<double>(Steady::now() - start).count());
  f.failed = failed;
  return f;
}

}  // namespace skarm::bench
