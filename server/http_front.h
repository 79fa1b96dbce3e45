// The game's endpoints on the HTTP server: routes, size and rate limits, and the listening
// socket. Tests and benchmarks run it in-process on port 0; main() runs it for real.
#pragma once

#include <memory>
#include <string>

#include "server/game_service.h"
#include "server/http_server.h"
#include "server/rate_limiter.h"

namespace skarm::server {

// What a battle report with its replay may take.
inline constexpr size_t kReportBodyBytes = size_t{64} * 1024;

// The HTTP limits a policy asks for.
HttpLimits httpLimitsOf(const Policy& policy);
// The pool of the requests that use the database.
WorkPoolLimits storePoolOf(const Policy& policy);

class HttpFront {
 public:
  explicit HttpFront(GameService& service);
  // With other HTTP limits than the policy's (the tests' shorter deadlines).
  HttpFront(GameService& service, const HttpLimits& limits);
  ~HttpFront();

  // Binds; port 0 takes a free port. False and `error` if the address cannot be bound.
  bool bind(const std::string& address, int port, std::string& error);
  int port() const { return http_.port(); }
  std::string url() const;  // http://ADDR:PORT

  // Serves until stop(); returns false if serving failed.
  bool serve();
  void stop();

  // Further endpoints (operations, health) go on the same server through this.
  HttpServer& http() { return http_; }
  // The threads it serves with, as a thread view would count them.
  int ioThreads() const { return http_.ioThreads(); }
  int storeThreads() const { return storeThreads_; }

 private:
  // The login's answer; with `atOnce`, nullopt when it would wait for the database.
  std::optional<Reply> answerLogin(const HttpRequest& req, bool atOnce);

  GameService& service_;
  HttpServer http_;
  RateLimiter perClient_;
  RateLimiter creates_;
  std::string address_;
  int storeThreads_ = 0;
};

}  // namespace skarm::server
