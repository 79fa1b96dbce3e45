#include "server/http_front.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <thread>

#include "core/protocol.h"
#include "server/log.h"

namespace skarm::server {

namespace {

// Paths come from outside; a log line shows only the start of one.
std::string shown(const std::string& path) { return path.size() > 64 ? path.substr(0, 64) + "..." : path; }

void send(httplib::Response& res, const Reply& reply) {
  res.status = reply.status;
  res.set_content(reply.body, reply.json ? "application/json; charset=utf-8" : "text/plain; charset=utf-8");
}

}  // namespace

HttpFront::HttpFront(GameService& service)
    : service_(service),
      http_(std::make_unique<httplib::Server>()),
      perClient_(service.policy().requestsPerSecond, service.policy().requestBurst),
      creates_(service.policy().createsPerHour / 3600.0, std::max(1, service.policy().createsPerHour)) {
  const Policy& policy = service_.policy();
  const int threads = policy.httpThreads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  // Without it every small reply waits for the peer's delayed ACK (about 150 requests/s).
  http_->set_tcp_nodelay(true);
  http_->set_payload_max_length(policy.maxBodyBytes);
  http_->set_read_timeout(5, 0);
  http_->set_write_timeout(5, 0);
  // Each kept-alive connection holds a pool thread while it idles; phones send a request
  // now and then, so a short idle time keeps the pool for the devices that are talking.
  http_->set_keep_alive_timeout(2);
  // Two changes to the library's listening socket. Its own options set SO_REUSEPORT, which
  // lets a second server start on a busy port and quietly take half of the players;
  // SO_REUSEADDR alone still allows a quick restart while old connections linger. And it
  // listens with a backlog of 5, which drops connections (a one-second SYN retry for the
  // client) as soon as a few devices connect at once, so bind() listens again with a real
  // backlog on the socket remembered here.
  http_->set_socket_options([this](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    listenSocket_ = sock;
  });

  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!perClient_.allow(req.remote_addr)) {
      logLine("refused " + shown(req.path) + " from " + req.remote_addr + ": rate limit");
      send(res, Reply{429, "slow down.", false});
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  http_->set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    logLine("error in " + shown(req.path) + " from " + req.remote_addr + ": " + what);
    send(res, Reply{500, "try later.", false});
  });
  http_->set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (res.status == 413) logLine("refused " + shown(req.path) + " from " + req.remote_addr + ": body too large");
    if (res.body.empty()) res.set_content(res.status == 404 ? "not found." : "bad request.", "text/plain; charset=utf-8");
  });

  auto post = [this](std::string_view path, Reply (GameService::*handler)(const Form&, const std::string&),
                     bool isCreate) {
    http_->Post(std::string(path), [this, path, handler, isCreate](const httplib::Request& req, httplib::Response& res) {
      if (isCreate && !creates_.allow(req.remote_addr)) {
        logLine("refused /create from " + req.remote_addr + ": too many new accounts");
        send(res, Reply{429, "slow down.", false});
        return;
      }
      auto form = parseForm(req.body);
      if (!form) {
        logLine("refused " + std::string(path) + " from " + req.remote_addr + ": malformed form body");
        send(res, Reply{400, "bad request.", false});
        return;
      }
      send(res, (service_.*handler)(*form, req.remote_addr));
    });
  };
  post(protocol::CreatePath, &GameService::create, true);
  post(protocol::LoginPath, &GameService::login, false);
  post(protocol::EventPath, &GameService::event, false);
  post(protocol::PromoPath, &GameService::promo, false);

  for (int slot = 1; slot <= 3; ++slot) {
    const std::string base = std::string(protocol::ShopSlotPrefix) + std::to_string(slot);
    http_->Get(base + "/name", [this, slot](const httplib::Request&, httplib::Response& res) {
      send(res, service_.slotName(slot));
    });
    http_->Get(base + "/cost", [this, slot](const httplib::Request&, httplib::Response& res) {
      send(res, service_.slotCost(slot));
    });
  }
}

HttpFront::~HttpFront() = default;

bool HttpFront::bind(const std::string& address, int port, std::string& error) {
  address_ = address;
  if (port == 0) {
    port_ = http_->bind_to_any_port(address);
  } else {
    port_ = http_->bind_to_port(address, port) ? port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + address + ":" + std::to_string(port);
    return false;
  }
  if (listenSocket_ >= 0) ::listen(listenSocket_, 1024);
  return true;
}

std::string HttpFront::url() const {
  const bool v6 = address_.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + address_ + "]" : address_) + ":" + std::to_string(port_);
}

bool HttpFront::serve() {
  serving_ = true;
  if (stopRequested_) {
    serving_ = false;
    return true;
  }
  const bool ok = http_->listen_after_bind();
  serving_ = false;
  return ok;
}

void HttpFront::stop() {
  stopRequested_ = true;
  // The library ignores a stop that arrives before its accept loop runs, and serve() would
  // then never return; wait for the loop instead.
  while (serving_ && !http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  http_->stop();
}

}  // namespace skarm::server
