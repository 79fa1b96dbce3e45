// The operator's side of a running server: GET /healthz (200 while the database answers,
// 503 when it does not) on the game's own address for load balancers, one structured log
// line per answered request, and GET /metrics on a separate admin address, which binds to
// loopback unless told otherwise.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/account_store.h"
#include "server/http_server.h"
#include "server/metrics.h"

namespace skarm::server {

class Operations {
 public:
  Operations(AccountStore& store, Metrics& metrics);
  ~Operations();

  // Adds /healthz to the game's server and counts and logs every request it answers.
  void attach(HttpServer& game);

  // The admin server with /metrics and /healthz; port 0 takes a free one.
  bool bindAdmin(const std::string& address, int port, std::string& error);
  std::string adminUrl() const;
  // The admin server once bound (the console adds its pages there before startAdmin()).
  HttpServer* admin() { return admin_.get(); }
  // Serves the admin address on a thread of its own until stop().
  void startAdmin();
  void stop();

 private:
  Reply health();
  AccountStore& store_;
  Metrics& metrics_;
  std::unique_ptr<HttpServer> admin_;
  std::string adminAddress_;
  std::unique_ptr<std::thread> adminThread_;
};

}  // namespace skarm::server
