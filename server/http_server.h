// The server's HTTP side: an event-driven HTTP/1.1 listener (Boost.Beast on Asio) that hands
// each whole, bounded request to a route. A connection costs a thread only while its request
// is being answered, so clients that trickle bytes or sit idle hold no one else up.
//
// Every request arrives whole within a deadline or its connection is cut; headers and bodies
// are bounded whatever their framing; compressed bodies are refused rather than inflated;
// connections per client address and in all are capped; and stop() ends within a few seconds
// whatever the clients do.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/reply.h"

namespace skarm::server {

namespace detail {
struct HttpServerCore;
}

struct HttpLimits {
  int threads = 32;                                 // threads that answer requests; a trickling client holds none
  size_t maxBodyBytes = 4096;                       // beyond: 413, whatever the framing (length or chunks)
  size_t maxHeaderBytes = 8192;                     // request line and header lines together; beyond: 431
  size_t maxHeaderFields = 64;                      // beyond: 431
  std::chrono::milliseconds idle{2000};             // a kept-alive connection waits this long for a request
  std::chrono::milliseconds requestDeadline{5000};  // from its first byte, a request arrives whole within this
  std::chrono::milliseconds writeDeadline{5000};    // a reply leaves within this
  std::chrono::milliseconds stopGrace{3000};        // stop() waits this long for replies under way
  int connectionsPerAddress = 128;                  // several phones may share one address
  int maxConnections = 8192;                        // lowered to what the process may open
  int backlog = 1024;
};

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target without its query
  std::string body;
  std::string client;                                        // the peer's address, "127.0.0.1" or "::1"
  std::string query;                                         // what follows the '?', undecoded
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in the order sent

  // The first header line of that (lower-case) name; empty if there is none.
  std::string_view header(std::string_view name) const;
};

// A reply that names its own content type and adds header lines (the console's pages and
// its session cookie); the game's routes need neither.
struct FullReply {
  Reply reply;
  std::string contentType;  // empty: by reply.json
  std::vector<std::pair<std::string, std::string>> headers;
};

using HttpHandler = std::function<Reply(const HttpRequest&)>;
using FullHandler = std::function<FullReply(const HttpRequest&)>;

class HttpServer {
 public:
  explicit HttpServer(HttpLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Routes match the path exactly; anything unrouted is 404 "not found.". Register before serve().
  void route(std::string_view method, std::string path, HttpHandler handler);
  // Every path that starts with `prefix` (any method) goes to `handler`, after the gate.
  void routePrefix(std::string prefix, FullHandler handler);
  // Runs before routing on every whole request; a reply it gives is the answer.
  void setGate(std::function<std::optional<Reply>(const HttpRequest&)> gate);
  // Told of every connection or request refused before a route ("refused ... from ADDR: why",
  // `refusal` true) and of every handler that failed ("error in ...", `refusal` false).
  void setLogSink(std::function<void(bool refusal, const std::string& line)> sink);
  // Told of every answered request, with the time from its first byte to the reply's handover.
  void setObserver(std::function<void(const HttpRequest&, const Reply&, std::chrono::nanoseconds)> observer);
  // Called about once a second from a serving thread.
  void setTicker(std::function<void()> tick);

  // Binds; port 0 takes a free port. False and `error` if the address cannot be bound.
  bool bind(const std::string& address, int port, std::string& error);
  int port() const;

  // Serves on `threads` threads (the calling one among them) until stop(); false if serving failed.
  bool serve();
  // Stops accepting, cuts connections that wait or are still sending, lets replies under way
  // finish within the grace time, then makes serve() return. Safe from any thread, at any time.
  void stop();

  // Connections open now, for the tests of the caps.
  int openConnections() const;

 private:
  std::unique_ptr<detail::HttpServerCore> core_;
};

}  // namespace skarm::server
