#include "server/http_server.h"

#include <pthread.h>
#include <sys/resource.h>

#include <utility>  // before Asio, whose coroutine header misses it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace skarm::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

class Session;

// Paths come from outside; a log line shows only the start of one.
std::string shown(std::string_view path) {
  return path.size() > 64 ? std::string(path.substr(0, 64)) + "..." : std::string(path);
}

std::string seconds(std::chrono::milliseconds d) {
  const auto ms = d.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::string clientOf(const tcp::endpoint& endpoint) {
  net::ip::address address = endpoint.address();
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
  return address.to_string();
}

std::string groupOf(const net::ip::address& address) {
  if (!address.is_v6()) return address.to_string();
  auto bytes = address.to_v6().to_bytes();
  std::fill(bytes.begin() + 8, bytes.end(), 0);
  return net::ip::address_v6(bytes).to_string() + "/64";
}

int openFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 1 << 20;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

// What a request gets when the pool its handler needs is full or stopping: the game treats
// it as no connection and tries again later.
Reply busyReply() { return Reply{503, "try later.", false}; }

// The threads and the queue of one pool for handlers that wait.
class WorkPool {
 public:
  struct Job {
    std::function<void()> run;
    std::function<void()> refuse;  // it waited too long, or the pool stops
    Clock::time_point queued;
  };

  WorkPool(std::string name, WorkPoolLimits limits) : name_(std::move(name)), limits_(limits) {
    limits_.threads = std::max(1, limits_.threads);
    limits_.maxQueued = std::max(0, limits_.maxQueued);
  }
  ~WorkPool() { stop(); }
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  void start() {
    std::lock_guard lock(mutex_);
    stopping_ = false;
    for (int i = 0; i < limits_.threads; ++i) threads_.emplace_back([this] { work(); });
  }

  // False when the queue is full or the pool stops; the caller then answers at once.
  bool submit(Job job) {
    std::lock_guard lock(mutex_);
    if (stopping_ || threads_.empty() ||
        static_cast<int>(queue_.size()) + running_ >= limits_.threads + limits_.maxQueued)
      return false;
    queue_.push_back(std::move(job));
    ready_.notify_one();
    return true;
  }

  // Refuses what still waits, lets the running jobs end and joins the threads.
  void stop() {
    std::deque<Job> left;
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
      left.swap(queue_);
      threads.swap(threads_);
      ready_.notify_all();
    }
    for (auto& job : left) job.refuse();
    for (auto& t : threads) t.join();
  }

 private:
  void work() {
    // A thread view names the pool ("skarm-store"); Linux takes 15 characters.
    pthread_setname_np(pthread_self(), ("skarm-" + name_).substr(0, 15).c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping
      Job job = std::move(queue_.front());
      queue_.pop_front();
      ++running_;
      lock.unlock();
      // A request that waited past its time is answered "try later" at once: its client has
      // likely given up, and doing it now would only lengthen the queue behind it.
      if (Clock::now() - job.queued > limits_.maxWait) job.refuse();
      else job.run();
      job = {};  // its session goes back before the lock is taken again
      lock.lock();
      --running_;
    }
  }

  std::string name_;
  WorkPoolLimits limits_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Job> queue_;
  std::vector<std::thread> threads_;
  int running_ = 0;  // jobs taken by a thread
  bool stopping_ = false;
};

struct Route {
  HttpHandler handler;
  int pool = HttpServer::kOnIoThread;
  HttpAtOnceHandler atOnce;  // tried first on the I/O thread; may be empty
  AsyncHandler later;        // instead of `handler`: it answers through a callback
  HttpStartHandler start;    // tried on the I/O thread after `atOnce`; may be empty
};

}  // namespace

std::string connectionGroupOf(const std::string& client) {
  beast::error_code ec;
  const auto address = net::ip::make_address(client, ec);
  return ec ? client : groupOf(address);
}

bool raiseOpenFileLimit(long& before, long& after) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  const auto shown = [](rlim_t v) { return v == RLIM_INFINITY ? -1L : static_cast<long>(v); };
  before = shown(limit.rlim_cur);
  if (limit.rlim_cur != limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  after = shown(limit.rlim_cur);
  return true;
}

int ioThreadsFor(int threads) {
  if (threads > 0) return threads;
  // A thread per core left nothing for the rest of the machine (the store's writer, the
  // database, the clients of a benchmark) and lost a tenth to a half of the best rate at
  // every load measured; half of them came within a tenth of the best everywhere.
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  return (cores + 1) / 2;
}

namespace detail {

// One io_context per I/O thread, each connection on one of them for its whole life: its
// reads, timers and writes never hop between threads, which on a shared io_context costs a
// wake-up of another thread for nearly every step and made more threads slower, not faster.
std::vector<std::unique_ptr<net::io_context>> contextsFor(int threads) {
  std::vector<std::unique_ptr<net::io_context>> contexts;
  contexts.reserve(static_cast<size_t>(threads));
  for (int i = 0; i < threads; ++i) contexts.push_back(std::make_unique<net::io_context>(1));
  return contexts;
}

struct HttpServerCore {
  explicit HttpServerCore(HttpLimits l)
      : limits(l),
        contexts(contextsFor(ioThreadsFor(l.threads))),
        listener(net::make_strand(*contexts[0])),
        acceptor(listener),
        ticker(listener),
        acceptPause(listener) {
    limits.threads = ioThreadsFor(limits.threads);
    onContext = std::make_unique<std::atomic<int>[]>(contexts.size());
    // Past the process's descriptor limit accept() fails anyway; keep room for the database.
    limits.maxConnections = std::max(1, std::min(limits.maxConnections, openFileLimit() - 64));
    if (limits.reservedConnections < 0) limits.reservedConnections = limits.maxConnections / 8;
    limits.reservedConnections = std::min(limits.reservedConnections, limits.maxConnections - 1);
  }

  void log(bool refusal, const std::string& line) const {
    if (logSink) logSink(refusal, line);
  }

  // The route of a request, or null with the answer in `early` (the gate's, or 404).
  const Route* routeOf(const HttpRequest& request, Reply& early) const;
  // Runs a handler; a failure is logged and answered 500.
  Reply run(const HttpHandler& handler, const HttpRequest& request) const;
  // The same for a handler that may decline; a failure is an answer (500), not a decline.
  std::optional<Reply> runAtOnce(const HttpAtOnceHandler& handler, const HttpRequest& request) const;
  // The same for a handler that starts an answer on the loop; a failure is answered 500.
  bool runStart(const HttpStartHandler& handler, const HttpRequest& request, net::io_context& loop,
                const HttpAnswer& answer) const;
  void runLater(const AsyncHandler& handler, const HttpRequest& request,
                const std::function<void(Reply)>& answer) const;
  void accept();
  void admit(tcp::socket socket, size_t context);
  void forget(Session* session, const std::string& group, size_t context);
  void tickLater();

  HttpLimits limits;
  std::unordered_map<std::string, size_t> bodyLimits;  // by exact path, over limits.maxBodyBytes
  size_t largestBody() const {
    size_t most = limits.maxBodyBytes;
    for (const auto& [path, bytes] : bodyLimits) most = std::max(most, bytes);
    return most;
  }
  std::unordered_map<std::string, std::unordered_map<std::string, Route>> routes;            // path, method
  std::vector<std::pair<std::string, std::unordered_map<std::string, Route>>> prefixRoutes;  // longest first
  std::function<std::optional<Reply>(const HttpRequest&)> gate;
  std::function<void(bool, const std::string&)> logSink;
  std::function<void(const HttpRequest&, const Reply&, std::chrono::nanoseconds)> observer;
  std::function<void()> tick;

  // Declared before the io_context: destroying it releases sessions still queued there, and
  // each of them counts itself out here.
  mutable std::mutex mutex;
  std::condition_variable drained;
  // Connections open on each I/O context: counted in on the listener's strand, out by their
  // sessions on their own threads.
  std::unique_ptr<std::atomic<int>[]> onContext;
  std::unordered_map<std::string, int> perAddress;  // by connectionGroupOf
  std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
  int open = 0;
  std::atomic<bool> stopping{false};
  int port = 0;

  std::vector<std::unique_ptr<net::io_context>> contexts;
  size_t contextForNext() const;
  // The listener's own strand: the acceptor, its pause and the ticker are only ever touched
  // there (the stop's closing of them too), never from two pool threads at once.
  net::strand<net::io_context::executor_type> listener;
  tcp::acceptor acceptor;
  net::steady_timer ticker;
  net::steady_timer acceptPause;
  // After the io_context, so they go first: a job they still hold posts to it.
  std::vector<std::unique_ptr<WorkPool>> pools;
};

}  // namespace detail

namespace {

// One connection: wait for a request, read it whole within the deadline, answer, and again.
// Everything a session does runs on its own strand, one step at a time.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, detail::HttpServerCore& core, std::string client, std::string group, size_t context)
      : stream_(std::move(socket)),
        core_(core),
        client_(std::move(client)),
        group_(std::move(group)),
        context_(context) {}
  ~Session() { core_.forget(this, group_, context_); }

  net::any_io_executor executor() { return stream_.get_executor(); }

  void start() { net::dispatch(executor(), beast::bind_front_handler(&Session::awaitRequest, shared_from_this())); }

  // The server stops: a connection that waits or is still sending its request goes now; a
  // reply under way is finished first.
  void stopNow() {
    if (state_ != State::Writing && state_ != State::Answering) drop();
  }

 private:
  enum class State { Waiting, Reading, Answering, Writing, Closing };

  void awaitRequest() {
    if (core_.stopping) return drop();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(core_.limits.maxHeaderBytes));
    // The path is not known before the header: the parser takes the largest body any path
    // may have, and the path's own bound is held once the header is read.
    parser_->body_limit(core_.largestBody());
    allowedBody_ = core_.limits.maxBodyBytes;
    state_ = State::Waiting;
    if (buffer_.size() > 0) return startRequest();  // the client sent the next request already
    stream_.expires_after(core_.limits.idle);
    stream_.async_read_some(buffer_.prepare(2048),
                            beast::bind_front_handler(&Session::onFirstBytes, shared_from_this()));
  }

  void onFirstBytes(beast::error_code ec, std::size_t bytes) {
    if (ec) return drop();  // idle past the keep-alive time, gone, or stopped
    buffer_.commit(bytes);
    startRequest();
  }

  // From its first byte a request has one deadline for all of it: a client that trickles
  // bytes cannot keep a connection for longer by keeping each read short.
  void startRequest() {
    state_ = State::Reading;
    firstByte_ = Clock::now();
    stream_.expires_after(core_.limits.requestDeadline);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::onHeader, shared_from_this()));
  }

  void onHeader(beast::error_code ec, std::size_t) {
    if (ec) return readFailed(ec);
    const auto& request = parser_->get();
    if (static_cast<std::size_t>(std::distance(request.begin(), request.end())) > core_.limits.maxHeaderFields)
      return refuse(431, "too many header lines");
    // The game never compresses; inflating what a client sends is a way to make the server
    // spend memory and time on its behalf.
    const auto encoding = request.find(http::field::content_encoding);
    if (encoding != request.end() && !beast::iequals(encoding->value(), "identity"))
      return refuse(415, "compressed body");
    const auto coding = request.find(http::field::transfer_encoding);
    if (coding != request.end() && !beast::iequals(coding->value(), "chunked"))
      return refuse(501, "transfer coding " + shown(std::string(coding->value())));
    // A path with a larger bound of its own (the battle report with its replay) has it;
    // every other one the usual bound, whatever the parser would take.
    if (!core_.bodyLimits.empty()) {
      const std::string_view target(request.target().data(), request.target().size());
      const auto limit = core_.bodyLimits.find(std::string(target.substr(0, target.find('?'))));
      if (limit != core_.bodyLimits.end()) allowedBody_ = limit->second;
    }
    if (const auto length = parser_->content_length(); length && *length > allowedBody_)
      return refuse(413, "body too large");
    // Chunks are counted against it as they come, so a long chunked body is cut off there.
    parser_->body_limit(allowedBody_);
    if (!parser_->is_done() && beast::iequals(request[http::field::expect], "100-continue")) {
      continue_ = std::make_unique<http::response<http::empty_body>>(http::status::continue_, 11);
      return http::async_write(stream_, *continue_,
                               beast::bind_front_handler(&Session::onContinueSent, shared_from_this()));
    }
    readBody();
  }

  void onContinueSent(beast::error_code ec, std::size_t) {
    if (ec) return drop();
    readBody();
  }

  void readBody() {
    if (parser_->is_done()) return answer();
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&Session::onBody, shared_from_this()));
  }

  void onBody(beast::error_code ec, std::size_t) {
    if (ec) return readFailed(ec);
    // A chunked body has no length up front: its size is held to the path's bound here.
    if (parser_->get().body().size() > allowedBody_) return refuse(413, "body too large");
    answer();
  }

  void readFailed(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse(413, "body too large");
    if (ec == http::error::header_limit) return refuse(431, "header too large");
    if (ec == beast::error::timeout) {
      if (state_ == State::Reading)
        core_.log(true, "refused connection from " + client_ + ": request not whole within " +
                            seconds(core_.limits.requestDeadline));
      return drop();
    }
    if (ec == http::error::end_of_stream || ec == http::error::partial_message || ec == net::error::eof ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset || core_.stopping)
      return drop();
    refuse(400, "malformed request (" + ec.message() + ")");
  }

  // An early refusal never leaves a body behind to be read as the next request: the
  // connection closes after the reply.
  void refuse(int status, const std::string& why) {
    std::string target = parser_ ? std::string(parser_->get().target()) : std::string();
    target = target.substr(0, target.find('?'));
    core_.log(true,
              "refused " + (target.empty() ? std::string("request") : shown(target)) + " from " + client_ + ": " + why);
    send(Reply{status, status == 404 ? "not found." : "bad request.", false}, false);
  }

  void answer() {
    auto& request = parser_->get();
    HttpRequest r;
    r.method = std::string(request.method_string());
    const std::string_view target(request.target().data(), request.target().size());
    const size_t mark = target.find('?');
    r.path = std::string(target.substr(0, mark));
    if (mark != std::string_view::npos) r.query = std::string(target.substr(mark + 1));
    r.body = std::move(request.body());
    r.client = client_;
    r.headers.reserve(static_cast<std::size_t>(std::distance(request.begin(), request.end())));
    for (const auto& field : request) {
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      r.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    Reply early;
    const Route* route = core_.routeOf(r, early);
    if (!route) return finish(r, early);
    if (route->pool == HttpServer::kOnIoThread) return finish(r, core_.run(route->handler, r));
    // A hand-over to the pool and back costs two thread wake-ups, more than a read that
    // needs nobody to wait for.
    if (route->atOnce)
      if (auto reply = core_.runAtOnce(route->atOnce, r)) return finish(r, *reply);
    // The handler waits (for a commit, for the database) on a pool thread; this I/O thread
    // goes on with other connections, and the reply comes back on this session's strand.
    state_ = State::Answering;
    auto shared = std::make_shared<const HttpRequest>(std::move(r));
    if (route->start) {
      // Waits on this thread's loop without holding it; handed to the pool if it gives up.
      auto self = shared_from_this();
      auto strand = net::prefer(executor(), net::execution::outstanding_work.tracked);
      auto answered = std::make_shared<std::atomic<bool>>(false);
      auto answer = [self, shared, strand, answered, route](std::optional<Reply> reply) {
        if (answered->exchange(true)) return;
        if (!reply) return net::post(strand, [self, shared, route] { self->toPool(shared, route); });
        net::post(strand, [self, shared, reply = std::move(*reply)] { self->finish(*shared, reply); });
      };
      auto& loop = static_cast<net::io_context&>(net::query(executor(), net::execution::context));
      if (core_.runStart(route->start, *shared, loop, answer)) return;
    }
    toPool(shared, route);
  }

  void toPool(const std::shared_ptr<const HttpRequest>& shared, const Route* route) {
    auto self = shared_from_this();
    // Counts as work of the io_context: with nothing else to do (a stop closes everything
    // else) its threads would otherwise leave before the reply is back.
    auto strand = net::prefer(executor(), net::execution::outstanding_work.tracked);
    WorkPool::Job job;
    job.queued = Clock::now();
    if (route->later) {
      // Answered once, whoever calls first: the handler, or the failure caught around it.
      auto answered = std::make_shared<std::atomic<bool>>(false);
      auto answer = [self, shared, strand, answered](Reply reply) {
        if (answered->exchange(true)) return;
        net::post(strand, [self, shared, reply = std::move(reply)] { self->finish(*shared, reply); });
      };
      job.run = [self, shared, answer, handler = &route->later] { self->core_.runLater(*handler, *shared, answer); };
    } else {
      job.run = [self, shared, strand, handler = &route->handler] {
        Reply reply = self->core_.run(*handler, *shared);
        net::post(strand, [self, shared, reply = std::move(reply)] { self->finish(*shared, reply); });
      };
    }
    job.refuse = [self, shared, strand] { net::post(strand, [self, shared] { self->finish(*shared, busyReply()); }); };
    if (!core_.pools[static_cast<size_t>(route->pool)]->submit(std::move(job))) finish(*shared, busyReply());
  }

  void finish(const HttpRequest& r, const Reply& reply) {
    if (core_.observer) core_.observer(r, reply, Clock::now() - firstByte_);
    send(reply, parser_->get().keep_alive() && !core_.stopping);
  }

  void send(const Reply& reply, bool keepAlive) {
    if (reply.sharedBody) return sendShared(reply, keepAlive);
    response_ = {};
    head(response_, reply, keepAlive);
    response_.body() = reply.body;
    response_.prepare_payload();
    startWriting(response_.body().size());
    http::async_write(stream_, response_,
                      beast::bind_front_handler(&Session::onWritten, shared_from_this(), keepAlive));
  }

  // A file is sent from the cache's copy, which this session keeps alive until it has left.
  void sendShared(const Reply& reply, bool keepAlive) {
    sharedBody_ = reply.sharedBody;
    fileResponse_ = {};
    head(fileResponse_, reply, keepAlive);
    fileResponse_.body() = http::span_body<const char>::value_type(sharedBody_->data(), sharedBody_->size());
    fileResponse_.prepare_payload();
    startWriting(sharedBody_->size());
    http::async_write(stream_, fileResponse_,
                      beast::bind_front_handler(&Session::onWritten, shared_from_this(), keepAlive));
  }

  template <class Response>
  void head(Response& response, const Reply& reply, bool keepAlive) const {
    response.version(11);
    response.result(static_cast<unsigned>(reply.status));
    if (!reply.contentType.empty()) response.set(http::field::content_type, reply.contentType);
    else
      response.set(http::field::content_type,
                   reply.json ? "application/json; charset=utf-8" : "text/plain; charset=utf-8");
    for (const auto& [name, value] : reply.headers) response.set(name, value);
    response.keep_alive(keepAlive);
    // An HTTP/1.0 client keeps its connection only when the reply says so; without the
    // header it waits for a close that comes only after the idle time.
    if (keepAlive && parser_ && parser_->get().version() < 11) response.set(http::field::connection, "keep-alive");
  }

  // A large reply to a slow phone gets time in proportion to its size, never without end.
  void startWriting(std::size_t bytes) {
    state_ = State::Writing;
    const auto rate = std::max<std::size_t>(1, core_.limits.slowestReplyBytesPerSecond);
    stream_.expires_after(core_.limits.writeDeadline + std::chrono::seconds(bytes / rate));
  }

  void onWritten(bool keepAlive, beast::error_code ec, std::size_t) {
    if (ec) return drop();
    if (keepAlive && !core_.stopping) return awaitRequest();
    if (core_.stopping) return drop();
    // Half-close and read what the client still sends for a moment: closing with unread
    // bytes makes the kernel reset the connection, and the reply can be lost on the way.
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    state_ = State::Closing;
    drained_ = 0;
    stream_.expires_after(std::chrono::seconds(1));
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(scratch_), [self = shared_from_this()](beast::error_code ec, std::size_t n) {
      self->drained_ += n;
      if (ec || self->drained_ > std::size_t{64} * 1024) return self->drop();
      self->drain();
    });
  }

  void drop() {
    state_ = State::Closing;
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  detail::HttpServerCore& core_;
  std::string client_;
  std::string group_;
  size_t context_;  // the index of the I/O loop it lives on
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  size_t allowedBody_ = 0;  // this request's bound, once its path is known
  http::response<http::string_body> response_;
  http::response<http::span_body<const char>> fileResponse_;
  std::shared_ptr<const std::string> sharedBody_;
  std::unique_ptr<http::response<http::empty_body>> continue_;
  std::array<char, 4096> scratch_{};
  std::size_t drained_ = 0;
  State state_ = State::Waiting;
  Clock::time_point firstByte_;
};

}  // namespace

namespace detail {

const Route* HttpServerCore::routeOf(const HttpRequest& request, Reply& early) const {
  try {
    if (gate)
      if (auto refused = gate(request)) {
        early = *refused;
        return nullptr;
      }
  } catch (const std::exception& e) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": " + e.what());
    early = Reply{500, "try later.", false};
    return nullptr;
  }
  early = Reply{404, "not found.", false};
  const std::unordered_map<std::string, Route>* methods = nullptr;
  if (auto path = routes.find(request.path); path != routes.end()) methods = &path->second;
  if (!methods) {
    for (const auto& [prefix, handlers] : prefixRoutes) {
      if (request.path.compare(0, prefix.size(), prefix) != 0) continue;
      methods = &handlers;
      break;
    }
  }
  if (!methods) return nullptr;
  auto method = methods->find(request.method);
  if (method == methods->end()) return nullptr;
  return &method->second;
}

Reply HttpServerCore::run(const HttpHandler& handler, const HttpRequest& request) const {
  try {
    return handler(request);
  } catch (const std::exception& e) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": " + e.what());
  } catch (...) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": unknown error");
  }
  return Reply{500, "try later.", false};
}

void HttpServerCore::runLater(const AsyncHandler& handler, const HttpRequest& request,
                              const std::function<void(Reply)>& answer) const {
  try {
    handler(request, answer);
    return;
  } catch (const std::exception& e) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": " + e.what());
  } catch (...) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": unknown error");
  }
  answer(Reply{500, "try later.", false});
}

bool HttpServerCore::runStart(const HttpStartHandler& handler, const HttpRequest& request, net::io_context& loop,
                              const HttpAnswer& answer) const {
  try {
    return handler(request, loop, answer);
  } catch (const std::exception& e) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": " + e.what());
  } catch (...) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": unknown error");
  }
  answer(Reply{500, "try later.", false});
  return true;
}

std::optional<Reply> HttpServerCore::runAtOnce(const HttpAtOnceHandler& handler, const HttpRequest& request) const {
  try {
    return handler(request);
  } catch (const std::exception& e) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": " + e.what());
  } catch (...) {
    log(false, "error in " + shown(request.path) + " from " + request.client + ": unknown error");
  }
  return Reply{500, "try later.", false};
}

// Each connection goes to the loop that holds the fewest when it arrives (the lowest of
// equals). Taken in turn instead, connections that close unevenly (phones that leave, a
// client that reconnects) left some loops with several and others with none.
size_t HttpServerCore::contextForNext() const {
  size_t fewest = 0;
  int holds = onContext[0].load(std::memory_order_relaxed);
  for (size_t i = 1; i < contexts.size(); ++i)
    if (const int n = onContext[i].load(std::memory_order_relaxed); n < holds) {
      fewest = i;
      holds = n;
    }
  return fewest;
}

// Waits until the listener is readable, then takes what waits there, each connection made on
// the loop chosen for it at that moment. Taken by an async_accept, the loop would have had to
// be chosen before the connection came, with the counts of then.
void HttpServerCore::accept() {
  acceptor.async_wait(tcp::acceptor::wait_read, [this](beast::error_code ec) {
    if (ec == net::error::operation_aborted || stopping) return;
    // A burst of connections is taken in one go, but a bounded one: the listener shares its
    // thread with that loop's connections.
    for (int taken = 0; !ec && taken < 64; ++taken) {
      const size_t context = contextForNext();
      tcp::socket socket(net::make_strand(*contexts[context]));
      acceptor.accept(socket, ec);
      if (ec == net::error::would_block || ec == net::error::try_again) return accept();
      if (!ec) admit(std::move(socket), context);
    }
    if (ec) {
      // Out of descriptors or a connection gone before it was taken: wait a moment rather
      // than spin on a listener that stays readable.
      acceptPause.expires_after(std::chrono::milliseconds(100));
      acceptPause.async_wait([this](beast::error_code waitError) {
        if (!waitError && !stopping) accept();
      });
      return;
    }
    accept();
  });
}

void HttpServerCore::admit(tcp::socket socket, size_t context) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  if (ec) return;
  const std::string client = clientOf(peer);
  const std::string group = connectionGroupOf(client);
  std::string refusal;
  {
    std::lock_guard lock(mutex);
    auto& fromClient = perAddress[group];
    if (open >= limits.maxConnections) {
      refusal = "too many connections";
    } else if (fromClient >= limits.connectionsPerAddress) {
      refusal = group == client ? "too many connections from this address"
                                : "too many connections from this address's /64";
    } else if (open >= limits.maxConnections - limits.reservedConnections && fromClient >= limits.fewConnections) {
      // The last slots go only to addresses that hold few, so that a handful of busy ones
      // cannot lock everybody else out.
      refusal = "too many connections; the last ones are kept for other addresses";
    } else {
      ++fromClient;
      ++open;
    }
    if (fromClient == 0) perAddress.erase(group);
  }
  if (!refusal.empty()) {
    log(true, "refused connection from " + client + ": " + refusal);
    socket.close(ec);
    return;
  }
  // Without it every small reply waits for the peer's delayed ACK.
  socket.set_option(tcp::no_delay(true), ec);
  onContext[context].fetch_add(1, std::memory_order_relaxed);
  auto session = std::make_shared<Session>(std::move(socket), *this, client, group, context);
  {
    std::lock_guard lock(mutex);
    sessions[session.get()] = session;
  }
  session->start();
}

void HttpServerCore::forget(Session* session, const std::string& group, size_t context) {
  onContext[context].fetch_sub(1, std::memory_order_relaxed);
  std::lock_guard lock(mutex);
  sessions.erase(session);
  auto it = perAddress.find(group);
  if (it != perAddress.end() && --it->second <= 0) perAddress.erase(it);
  if (--open <= 0) drained.notify_all();
}

void HttpServerCore::tickLater() {
  ticker.expires_after(std::chrono::seconds(1));
  ticker.async_wait([this](beast::error_code ec) {
    if (ec || stopping) return;
    if (tick) tick();
    tickLater();
  });
}

}  // namespace detail

std::string_view HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

HttpServer::HttpServer(HttpLimits limits) : core_(std::make_unique<detail::HttpServerCore>(limits)) {}

HttpServer::~HttpServer() = default;

int HttpServer::addPool(const std::string& name, const WorkPoolLimits& limits) {
  core_->pools.push_back(std::make_unique<WorkPool>(name, limits));
  return static_cast<int>(core_->pools.size()) - 1;
}

void HttpServer::routeAsync(std::string_view method, std::string path, AsyncHandler handler, int pool,
                            HttpStartHandler start) {
  if (pool < 0 || pool >= static_cast<int>(core_->pools.size())) pool = 0;
  core_->routes[std::move(path)][std::string(method)] = Route{nullptr, pool, {}, std::move(handler), std::move(start)};
}

void HttpServer::setBodyLimit(std::string path, size_t bytes) { core_->bodyLimits[std::move(path)] = bytes; }

void HttpServer::route(std::string_view method, std::string path, HttpHandler handler, int pool) {
  route(method, std::move(path), std::move(handler), pool, {});
}

void HttpServer::route(std::string_view method, std::string path, HttpHandler handler, int pool,
                       HttpAtOnceHandler atOnce) {
  route(method, std::move(path), std::move(handler), pool, std::move(atOnce), nullptr);
}

void HttpServer::route(std::string_view method, std::string path, HttpHandler handler, int pool,
                       HttpAtOnceHandler atOnce, HttpStartHandler start) {
  if (pool < kOnIoThread || pool >= static_cast<int>(core_->pools.size())) pool = kOnIoThread;
  core_->routes[std::move(path)][std::string(method)] = Route{std::move(handler), pool, std::move(atOnce), nullptr,
                                                              std::move(start)};
}

void HttpServer::routePrefix(std::string_view method, std::string prefix, HttpHandler handler, int pool) {
  if (pool < kOnIoThread || pool >= static_cast<int>(core_->pools.size())) pool = kOnIoThread;
  auto& prefixes = core_->prefixRoutes;
  auto at = std::find_if(prefixes.begin(), prefixes.end(), [&](const auto& p) { return p.first == prefix; });
  if (at == prefixes.end()) {
    at = prefixes.emplace(
        std::find_if(prefixes.begin(), prefixes.end(), [&](const auto& p) { return p.first.size() < prefix.size(); }),
        prefix, std::unordered_map<std::string, Route>{});
  }
  at->second[std::string(method)] = Route{std::move(handler), pool, {}, nullptr, {}};
}

void HttpServer::setGate(std::function<std::optional<Reply>(const HttpRequest&)> gate) {
  core_->gate = std::move(gate);
}

void HttpServer::setLogSink(std::function<void(bool, const std::string&)> sink) { core_->logSink = std::move(sink); }

void HttpServer::setObserver(std::function<void(const HttpRequest&, const Reply&, std::chrono::nanoseconds)> observer) {
  core_->observer = std::move(observer);
}

void HttpServer::setTicker(std::function<void()> tick) { core_->tick = std::move(tick); }

bool HttpServer::bind(const std::string& address, int port, std::string& error) {
  const std::string where = "cannot listen on " + address + ":" + std::to_string(port);
  beast::error_code ec;
  tcp::resolver resolver(*core_->contexts[0]);
  auto found = resolver.resolve(address, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service,
                                ec);
  if (ec) {
    error = where + ": " + ec.message();
    return false;
  }
  auto& acceptor = core_->acceptor;
  for (const auto& entry : found) {
    const tcp::endpoint endpoint = entry.endpoint();
    acceptor.open(endpoint.protocol(), ec);
    if (ec) continue;
    // SO_REUSEADDR allows a quick restart while old connections linger; SO_REUSEPORT is
    // left off, so a second server on a busy port fails instead of taking half the players.
    acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(core_->limits.backlog, ec);
    // Connections are taken until none waits, never waiting in accept() itself.
    if (!ec) acceptor.non_blocking(true, ec);
    if (!ec) {
      core_->port = acceptor.local_endpoint().port();
      return true;
    }
    beast::error_code ignored;
    acceptor.close(ignored);
  }
  error = where + (ec ? ": " + ec.message() : std::string());
  return false;
}

int HttpServer::port() const { return core_->port; }

bool HttpServer::serve() {
  if (!core_->acceptor.is_open()) return false;
  core_->accept();
  core_->tickLater();
  // Each context runs until stop(), with or without connections.
  std::vector<net::executor_work_guard<net::io_context::executor_type>> keep;
  for (auto& context : core_->contexts) keep.push_back(net::make_work_guard(*context));
  auto run = [this](net::io_context& context) {
    for (;;) {
      try {
        context.run();
        return;
      } catch (const std::exception& e) {
        core_->log(false, std::string("error in the HTTP loop: ") + e.what());
      }
    }
  };
  for (auto& pool : core_->pools) pool->start();
  std::vector<std::thread> io;
  for (size_t i = 1; i < core_->contexts.size(); ++i) io.emplace_back(run, std::ref(*core_->contexts[i]));
  run(*core_->contexts[0]);
  for (auto& t : io) t.join();
  keep.clear();
  // A handler still running finishes; whatever still waits for a pool thread is dropped.
  for (auto& pool : core_->pools) pool->stop();
  return true;
}

void HttpServer::stop() {
  core_->stopping = true;
  net::post(core_->listener, [core = core_.get()] {
    beast::error_code ignored;
    core->acceptor.close(ignored);
    core->ticker.cancel();
    core->acceptPause.cancel();
    std::vector<std::shared_ptr<Session>> live;
    {
      std::lock_guard lock(core->mutex);
      for (auto& [raw, weak] : core->sessions)
        if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    for (auto& session : live) net::post(session->executor(), [session] { session->stopNow(); });
  });
  {
    std::unique_lock lock(core_->mutex);
    core_->drained.wait_for(lock, core_->limits.stopGrace, [this] { return core_->open <= 0; });
  }
  // Whatever is left (a reply the client does not take) is abandoned; handlers already
  // running finish, since serve() joins its threads.
  for (auto& context : core_->contexts) context->stop();
}

int HttpServer::ioThreads() const { return core_->limits.threads; }

int HttpServer::openConnections() const {
  std::lock_guard lock(core_->mutex);
  return core_->open;
}

}  // namespace skarm::server
