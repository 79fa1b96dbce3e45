// The game service behind cpp-httplib: routes, size and rate limits, and the listening
// socket. Tests and benchmarks run it in-process on port 0; main() runs it for real.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "server/game_service.h"

namespace httplib {
class Server;
}

namespace skarm::server {

class HttpFront {
 public:
  explicit HttpFront(GameService& service);
  ~HttpFront();

  // Binds; port 0 takes a free port. False and `error` if the address cannot be bound.
  bool bind(const std::string& address, int port, std::string& error);
  int port() const { return port_; }
  std::string url() const;  // http://ADDR:PORT

  // Serves until stop(); returns false if serving failed.
  bool serve();
  void stop();

 private:
  GameService& service_;
  std::unique_ptr<httplib::Server> http_;
  RateLimiter perClient_;
  RateLimiter creates_;
  std::string address_;
  int port_ = 0;
  int listenSocket_ = -1;
  std::atomic<bool> serving_{false};
  std::atomic<bool> stopRequested_{false};
};

}  // namespace skarm::server
