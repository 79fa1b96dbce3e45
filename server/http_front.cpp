#include "server/http_front.h"

#include <algorithm>

#include "core/protocol.h"
#include "server/log.h"
#include "server/store_open.h"

namespace skarm::server {

namespace {

using Handler = Reply (GameService::*)(const Form&, const std::string&);

}  // namespace

HttpLimits httpLimitsOf(const Policy& policy) {
  HttpLimits limits;
  limits.threads = policy.httpThreads;
  limits.maxBodyBytes = policy.maxBodyBytes;
  limits.connectionsPerAddress = policy.connectionsPerAddress;
  return limits;
}

WorkPoolLimits storePoolOf(const Policy& policy) {
  WorkPoolLimits pool;
  // main() resolves 0 by the database it opened; here, without one, SQLite's.
  pool.threads = policy.storeThreads > 0 ? policy.storeThreads : kSqliteStoreThreads;
  pool.maxQueued = policy.storeQueue;
  return pool;
}

HttpFront::HttpFront(GameService& service) : HttpFront(service, httpLimitsOf(service.policy())) {}

HttpFront::HttpFront(GameService& service, const HttpLimits& limits)
    : service_(service),
      http_(limits),
      perClient_(service.policy().requestsPerSecond, service.policy().requestBurst),
      creates_(service.policy().createsPerHour / 3600.0, std::max(1, service.policy().createsPerHour)) {
  http_.setLogSink([](bool refusal, const std::string& line) {
    if (refusal) logRefusal(line);
    else logLine(line);
  });
  // Summaries of repeated refusals go out even when the refusals have stopped, and the last
  // batch of request lines even when the requests have.
  http_.setTicker([] {
    flushRefusals(false);
    flushLog();
  });
  http_.setGate([this](const HttpRequest& req) -> std::optional<Reply> {
    // The whole request has been read by now, so a refusal leaves nothing on the connection.
    if (perClient_.allow(req.client)) return std::nullopt;
    logRefusal("refused " + req.path.substr(0, 64) + " from " + req.client + ": rate limit");
    return Reply{429, "slow down.", false};
  });

  // Everything that reads or writes accounts waits on the store's pool, so slot prices and
  // health checks are answered on the I/O threads whatever the database does.
  const WorkPoolLimits storePool = storePoolOf(service.policy());
  storeThreads_ = storePool.threads;
  const int store = http_.addPool("store", storePool);
  auto post = [this, store](std::string_view path, Handler handler, bool isCreate) {
    http_.route(
        "POST", std::string(path),
        [this, path, handler, isCreate](const HttpRequest& req) {
          if (isCreate && !creates_.allow(req.client)) {
            logRefusal("refused /create from " + req.client + ": too many new accounts");
            return Reply{429, "slow down.", false};
          }
          auto form = parseForm(req.body);
          if (!form) {
            logRefusal("refused " + std::string(path) + " from " + req.client + ": malformed form body");
            return Reply{400, "bad request.", false};
          }
          return (service_.*handler)(*form, req.client);
        },
        store);
  };
  // The battle report carries its replay: that form alone may be this long (the others are
  // held to the usual bound by the service). Also with verification off, where the replay
  // goes unread: the game sends it whatever the server does with it.
  http_.setBodyLimit(std::string(protocol::EventPath), std::max(kReportBodyBytes, limits.maxBodyBytes));
  post(protocol::CreatePath, &GameService::create, true);
  // Most logins read an account the store can read at once, on the I/O thread itself, or
  // start the read there and answer when the database does; the rest wait on the pool like
  // every other request that needs the database.
  const std::string login(protocol::LoginPath);
  http_.route(
      "POST", login, [this](const HttpRequest& req) { return answerLogin(req, false).value(); }, store,
      [this](const HttpRequest& req) { return answerLogin(req, true); },
      [this](const HttpRequest& req, boost::asio::io_context& loop, HttpAnswer answer) {
        // The at-once try parsed this form already and found it whole.
        auto form = parseForm(req.body);
        return form && service_.loginLater(*form, req.client, loop, std::move(answer));
      });
  // A report that is only written goes from the I/O thread straight to the store's writer,
  // and its answer comes back to that thread after the commit. Any other event waits on the
  // store's pool like the others; under enforce a battle report's answer comes later still,
  // from the verifier pool, and holds no thread meanwhile.
  http_.routeAsync(
      "POST", std::string(protocol::EventPath),
      [this](const HttpRequest& req, const std::function<void(Reply)>& answer) {
        auto form = parseForm(req.body);
        if (!form) {
          logRefusal("refused " + std::string(protocol::EventPath) + " from " + req.client + ": malformed form body");
          return answer(Reply{400, "bad request.", false});
        }
        service_.eventLater(*form, req.client, answer);
      },
      store,
      [this](const HttpRequest& req, boost::asio::io_context& loop, HttpAnswer answer) {
        auto form = parseForm(req.body);  // a malformed one is refused on the pool
        return form && service_.eventOnLoop(*form, req.client, loop, std::move(answer));
      });
  if (service.verifyMode() != VerifyMode::Off) post(protocol::BattleSeedPath, &GameService::battleSeed, false);
  post(protocol::PromoPath, &GameService::promo, false);

  for (int slot = 1; slot <= 3; ++slot) {
    const std::string base = std::string(protocol::ShopSlotPrefix) + std::to_string(slot);
    http_.route("GET", base + "/name", [this, slot](const HttpRequest&) { return service_.slotName(slot); });
    http_.route("GET", base + "/cost", [this, slot](const HttpRequest&) { return service_.slotCost(slot); });
  }
  http_.route("GET", std::string(protocol::BigBoxGoldCostPath),
              [this](const HttpRequest&) { return service_.bigBoxCost(false); });
  http_.route("GET", std::string(protocol::BigBoxGemsCostPath),
              [this](const HttpRequest&) { return service_.bigBoxCost(true); });
}

std::optional<Reply> HttpFront::answerLogin(const HttpRequest& req, bool atOnce) {
  auto form = parseForm(req.body);
  if (!form) {
    logRefusal("refused " + std::string(protocol::LoginPath) + " from " + req.client + ": malformed form body");
    return Reply{400, "bad request.", false};
  }
  if (atOnce) return service_.loginAtOnce(*form, req.client);
  return service_.login(*form, req.client);
}

HttpFront::~HttpFront() = default;

bool HttpFront::bind(const std::string& address, int port, std::string& error) {
  address_ = address;
  return http_.bind(address, port, error);
}

std::string HttpFront::url() const {
  const bool v6 = address_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port());
}

bool HttpFront::serve() {
  const bool served = http_.serve();
  // The store may still tell the loops of changes under way, and the loops go with this.
  service_.awaitLaterChanges();
  return served;
}

void HttpFront::stop() {
  http_.stop();
  flushRefusals(true);
  flushLog();
}

}  // namespace skarm::server
