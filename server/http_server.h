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

namespace boost::asio {
class io_context;
}

namespace skarm::server {

namespace detail {
struct HttpServerCore;
}

struct HttpLimits {
  int threads = 0;                                       // I/O threads (0: cores / 2); a trickling client holds none
  size_t maxBodyBytes = 4096;                            // beyond: 413, whatever the framing (length or chunks)
  size_t maxHeaderBytes = 8192;                          // request line and header lines together; beyond: 431
  size_t maxHeaderFields = 64;                           // beyond: 431
  std::chrono::milliseconds idle{2000};                  // a kept-alive connection waits this long for a request
  std::chrono::milliseconds requestDeadline{5000};       // from its first byte, a request arrives whole within this
  std::chrono::milliseconds writeDeadline{5000};         // a reply leaves within this, plus a second per
  size_t slowestReplyBytesPerSecond = size_t{64} << 10;  // this many bytes of a large one (a file to a phone)
  std::chrono::milliseconds stopGrace{3000};             // stop() waits this long for replies under way
  int connectionsPerAddress = 128;                       // several phones may share one address (an IPv6 /64 is one)
  int maxConnections = 8192;                             // lowered to what the process may open
  // The last of the slots are kept for addresses that hold fewer than `fewConnections`, so
  // that a few busy addresses cannot take every one; -1: an eighth of maxConnections.
  int reservedConnections = -1;
  int fewConnections = 4;
  int backlog = 1024;
};

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target without its query
  std::string query;   // what follows the '?', undecoded
  std::string body;
  std::string client;                                        // the peer's address, "127.0.0.1" or "::1"
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case, in the order sent

  // The first header of that name (lower case), empty when there is none.
  std::string_view header(std::string_view name) const;
};

using HttpHandler = std::function<Reply(const HttpRequest&)>;
// A handler that answers later: it calls `answer` once, from any thread, when the reply is
// ready (after a child process, say), and holds no thread of the server while it waits.
using AsyncHandler = std::function<void(const HttpRequest&, std::function<void(Reply)> answer)>;
// Answers on the I/O thread when it can without waiting (for a lock, a connection, the
// database); nullopt when it cannot, and the request then goes to its route's pool.
using HttpAtOnceHandler = std::function<std::optional<Reply>(const HttpRequest&)>;
// Starts an answer that waits on the I/O thread's own loop (a read whose socket the loop
// watches) and returns true; `answer` is then called once, on that loop, with the reply, or
// with nullopt to hand the request to its route's pool after all. False when it cannot
// start now (`answer` is never called), and the request goes to the pool at once.
using HttpAnswer = std::function<void(std::optional<Reply>)>;
using HttpStartHandler = std::function<bool(const HttpRequest&, boost::asio::io_context& loop, HttpAnswer answer)>;

// A pool of threads for handlers that wait (for a commit, for the database). They run there,
// never on an I/O thread, so a stalled database cannot hold up requests that need none of it.
struct WorkPoolLimits {
  int threads = 32;
  // Requests waiting for a thread of the pool; beyond, or once one has waited `maxWait`, the
  // answer is 503 "try later." at once instead of a queue that grows with the stall.
  int maxQueued = 1024;
  std::chrono::milliseconds maxWait{2000};
};

// The threads an HttpLimits::threads of 0 means: half the cores, rounded up.
int ioThreadsFor(int threads);

// Whose connections count together against the per-address cap: the address itself, or for
// IPv6 its /64, which one subscriber usually holds whole ("2001:db8:1:2::/64").
std::string connectionGroupOf(const std::string& client);

// Raises the soft limit of open files to the hard one (each connection is one); the limits
// before and after, or false if they could not be read.
bool raiseOpenFileLimit(long& before, long& after);

class HttpServer {
 public:
  explicit HttpServer(HttpLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // A pool for handlers that wait; its number for route(). Add before serve().
  int addPool(const std::string& name, const WorkPoolLimits& limits);
  static constexpr int kOnIoThread = -1;

  // Routes match the path exactly; anything unrouted is 404 "not found.". Register before
  // serve(). A handler runs on the I/O thread that read the request unless given a pool.
  void route(std::string_view method, std::string path, HttpHandler handler, int pool = kOnIoThread);
  // The same for a handler that answers later; it starts on a thread of `pool`, or with
  // `start` on the I/O thread when that takes it.
  void routeAsync(std::string_view method, std::string path, AsyncHandler handler, int pool,
                  HttpStartHandler start = nullptr);
  // A route on a pool whose requests `atOnce` tries first on the I/O thread that read them.
  void route(std::string_view method, std::string path, HttpHandler handler, int pool, HttpAtOnceHandler atOnce);
  // The same, with `start` tried on the I/O thread after `atOnce` declined.
  void route(std::string_view method, std::string path, HttpHandler handler, int pool, HttpAtOnceHandler atOnce,
             HttpStartHandler start);
  // Bodies sent to exactly this path may be up to `bytes` long instead of the limits' bound.
  void setBodyLimit(std::string path, size_t bytes);
  // Every path that starts with `prefix` and has no exact route; the longest prefix wins.
  void routePrefix(std::string_view method, std::string prefix, HttpHandler handler, int pool = kOnIoThread);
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

  // Serves on `threads` I/O threads (the calling one among them) and the pools' threads until
  // stop(); false if serving failed.
  bool serve();
  // Stops accepting, cuts connections that wait or are still sending, lets replies under way
  // finish within the grace time, then makes serve() return. Safe from any thread, at any time.
  void stop();

  // Connections open now, for the tests of the caps.
  int openConnections() const;
  // The I/O threads it serves with (after the one-per-core default is resolved).
  int ioThreads() const;

 private:
  std::unique_ptr<detail::HttpServerCore> core_;
};

}  // namespace skarm::server
