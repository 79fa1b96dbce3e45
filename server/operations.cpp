#include "server/operations.h"

#include <cstdio>
#include <thread>

#include "server/log.h"

namespace skarm::server {

Operations::Operations(AccountStore& store, Metrics& metrics) : store_(store), metrics_(metrics) {}

Operations::~Operations() { stop(); }

Reply Operations::health() {
  if (store_.ping()) return Reply{200, "ok.", false};
  // Load balancers ask every few seconds, and all the more while the database is down.
  logRefusal("health check: the database does not answer");
  return Reply{503, "database unavailable.", false};
}

namespace {

// The health check waits for the database on a thread of its own, never on an I/O thread nor
// behind the players' requests; while one check waits, a few more may queue, the rest are
// answered "try later" at once.
int addHealthPool(HttpServer& server) {
  WorkPoolLimits pool;
  pool.threads = 1;
  pool.maxQueued = 8;
  pool.maxWait = std::chrono::milliseconds(1000);
  return server.addPool("health", pool);
}

}  // namespace

void Operations::attach(HttpServer& game) {
  game.route(
      "GET", "/healthz", [this](const HttpRequest&) { return health(); }, addHealthPool(game));
  game.setObserver([this](const HttpRequest& req, const Reply& reply, std::chrono::nanoseconds took) {
    metrics_.observe(req.path, reply.status, took);
    // Refusals of malformed, oversized or too frequent requests are summed up by the
    // refusal log instead; a flood of them must not become a flood of lines.
    if (reply.status == 400 || reply.status == 413 || reply.status == 429 || reply.status == 431) return;
    // While the database is down every request of every player is a 503: those are summed
    // up too, without the time taken, so that repeats are the same line.
    if (reply.status == 503) {
      logRefusal("request endpoint=" + std::string(Metrics::endpointOf(req.path)) +
                 " status=503 client=" + req.client.substr(0, 64));
      return;
    }
    char line[160];
    std::snprintf(line, sizeof line,
                  "request endpoint=%s status=%d ms=%.3f client=", std::string(Metrics::endpointOf(req.path)).c_str(),
                  reply.status, std::chrono::duration<double, std::milli>(took).count());
    logRequestLine(line + req.client.substr(0, 64));
  });
}

bool Operations::bindAdmin(const std::string& address, int port, std::string& error) {
  HttpLimits limits;
  limits.threads = 2;
  limits.connectionsPerAddress = 16;
  limits.maxConnections = 64;
  admin_ = std::make_unique<HttpServer>(limits);
  admin_->route(
      "GET", "/healthz", [this](const HttpRequest&) { return health(); }, addHealthPool(*admin_));
  admin_->route("GET", "/metrics", [this](const HttpRequest&) {
    return Reply{200, metrics_.render(store_.counters()), false};
  });
  adminAddress_ = address;
  if (!admin_->bind(address, port, error)) {
    error = "admin address: " + error;
    admin_.reset();
    return false;
  }
  return true;
}

std::string Operations::adminUrl() const {
  if (!admin_) return "";
  const bool v6 = adminAddress_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + adminAddress_ + "]" : adminAddress_) + ":" + std::to_string(admin_->port());
}

void Operations::startAdmin() {
  if (!admin_ || adminThread_) return;
  adminThread_ = std::make_unique<std::thread>([this] { admin_->serve(); });
}

void Operations::stop() {
  if (admin_) admin_->stop();
  if (adminThread_ && adminThread_->joinable()) adminThread_->join();
  adminThread_.reset();
}

}  // namespace skarm::server
