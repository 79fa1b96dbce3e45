// The HTTP server's pools for handlers that wait: while every pool thread is held, requests
// that need no pool are answered on the I/O threads, a full queue is answered "try later" at
// once, and a stop lets the replies under way leave.
#include <httplib.h>

#include <utility>  // before Asio, whose coroutine header misses it

#include <boost/asio.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "server/http_server.h"
#include "tests/server/raw_connection.h"

namespace skarm::server::testing {
namespace {

using namespace std::chrono_literals;

// A gate the pool's handlers wait at until the test opens it.
class Gate {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitFor(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

class WorkPools : public ::testing::Test {
 protected:
  void start(int poolThreads, int queued) {
    HttpLimits limits;
    limits.threads = 2;
    server_ = std::make_unique<HttpServer>(limits);
    WorkPoolLimits pool;
    pool.threads = poolThreads;
    pool.maxQueued = queued;
    pool.maxWait = 10s;
    const int slow = server_->addPool("test", pool);
    server_->route(
        "GET", "/slow",
        [this](const HttpRequest&) {
          gate_.wait();
          return Reply{200, "slow.", false};
        },
        slow);
    server_->route("GET", "/quick", [](const HttpRequest&) { return Reply{200, "quick.", false}; });
    listen();
  }
  // The server as set up so far, on a port of its own, served on a thread of the test's.
  void listen() {
    std::string error;
    ASSERT_TRUE(server_->bind("127.0.0.1", 0, error)) << error;
    serving_ = std::thread([this] { server_->serve(); });
  }
  // Each request in turn: its answer, and how many times it reached the pool's handler.
  struct ReadCase {
    const char* path;
    int status;
    const char* body;
    int pooled;
  };
  void expectEach(std::initializer_list<ReadCase> cases, std::atomic<int>& pooled) {
    for (const ReadCase& c : cases) {
      pooled = 0;
      auto res = get(c.path);
      ASSERT_TRUE(res) << c.path;
      EXPECT_EQ(res->status, c.status) << c.path;
      EXPECT_EQ(res->body, c.body) << c.path;
      EXPECT_EQ(pooled, c.pooled) << c.path;
    }
  }
  void TearDown() override {
    gate_.open();
    if (server_) server_->stop();
    if (serving_.joinable()) serving_.join();
    for (auto& f : slow_) f.wait();
  }

  // A request to /slow on a connection of its own, answered some time later.
  void sendSlow() {
    slow_.push_back(std::async(std::launch::async, [port = server_->port()] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(20, 0);
      auto res = c.Get("/slow");
      return res ? std::to_string(res->status) + " " + res->body : std::string("no answer");
    }));
  }
  httplib::Result get(const char* path) {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(5, 0);
    return c.Get(path);
  }

  Gate gate_;
  std::unique_ptr<HttpServer> server_;
  std::thread serving_;
  std::vector<std::future<std::string>> slow_;
};

TEST_F(WorkPools, AHeldPoolLeavesTheIoThreadsFreeAndAFullQueueIsToldToTryLater) {
  start(2, 1);
  for (int i = 0; i < 3; ++i) sendSlow();  // two running, one queued
  ASSERT_TRUE(gate_.waitFor(2));
  std::this_thread::sleep_for(100ms);  // the third reaches the queue
  // More I/O-thread requests than there are I/O threads, one after the other.
  for (int i = 0; i < 8; ++i) {
    auto quick = get("/quick");
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->body, "quick.");
  }
  auto refused = get("/slow");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(refused->body, "try later.");
  gate_.open();
  for (auto& f : slow_) EXPECT_EQ(f.get(), "200 slow.");
  slow_.clear();
}

TEST_F(WorkPools, AStopLetsTheRepliesUnderWayLeave) {
  start(2, 0);
  sendSlow();
  ASSERT_TRUE(gate_.waitFor(1));
  std::thread opener([this] {
    std::this_thread::sleep_for(300ms);
    gate_.open();
  });
  const auto start = std::chrono::steady_clock::now();
  server_->stop();
  serving_.join();
  opener.join();
  EXPECT_EQ(slow_[0].get(), "200 slow.");
  slow_.clear();
  // The stop waited for that reply, not for its whole grace.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
}

// A route on a pool that first tries to answer on the I/O thread: what it answers there goes
// out without the pool, what it declines waits for the pool, and a failure there is a 500,
// never a hand-over that could run the request twice.
TEST_F(WorkPools, ATryOnTheIoThreadAnswersWhatItCanAndHandsTheRestToThePool) {
  HttpLimits limits;
  limits.threads = 2;
  server_ = std::make_unique<HttpServer>(limits);
  WorkPoolLimits poolLimits;
  poolLimits.threads = 1;
  const int pool = server_->addPool("test", poolLimits);
  std::atomic<int> pooled{0};
  server_->route(
      "GET", "/read",
      [&](const HttpRequest&) {
        ++pooled;
        return Reply{200, "from the pool.", false};
      },
      pool,
      [](const HttpRequest& req) -> std::optional<Reply> {
        if (req.query == "now") return Reply{200, "at once.", false};
        if (req.query == "broken") throw std::runtime_error("a broken read");
        return std::nullopt;
      });
  ASSERT_NO_FATAL_FAILURE(listen());

  expectEach(
      {
          {"/read?now", 200, "at once.", 0},
          {"/read?later", 200, "from the pool.", 1},
          {"/read?broken", 500, "try later.", 0},
      },
      pooled);
}

// A start on the I/O thread answers later from that thread's loop, or gives the request to the
// pool then or at once; it holds neither a pool thread nor the I/O thread while it waits.
TEST_F(WorkPools, AStartOnTheIoThreadAnswersFromItsLoopOrHandsTheRequestToThePool) {
  HttpLimits limits;
  limits.threads = 2;
  server_ = std::make_unique<HttpServer>(limits);
  WorkPoolLimits poolLimits;
  poolLimits.threads = 1;
  const int pool = server_->addPool("test", poolLimits);
  std::atomic<int> pooled{0};
  std::atomic<bool> sameThread{false};
  server_->route(
      "GET", "/read",
      [&](const HttpRequest&) {
        ++pooled;
        return Reply{200, "from the pool.", false};
      },
      pool, [](const HttpRequest&) -> std::optional<Reply> { return std::nullopt; },
      [&](const HttpRequest& req, boost::asio::io_context& loop, const HttpAnswer& answer) {
        if (req.query == "declined") return false;
        if (req.query == "broken") throw std::runtime_error("a broken start");
        auto timer = std::make_shared<boost::asio::steady_timer>(loop, 20ms);
        timer->async_wait([timer, answer, query = req.query, started = std::this_thread::get_id(),
                           &sameThread](const boost::system::error_code&) {
          sameThread = std::this_thread::get_id() == started;
          if (query == "gave-up") return answer(std::nullopt);
          answer(Reply{200, "from the loop.", false});
        });
        return true;
      });
  ASSERT_NO_FATAL_FAILURE(listen());

  expectEach(
      {
          {"/read?later", 200, "from the loop.", 0},
          {"/read?gave-up", 200, "from the pool.", 1},
          {"/read?declined", 200, "from the pool.", 1},
          {"/read?broken", 500, "try later.", 0},
      },
      pooled);
  EXPECT_TRUE(sameThread) << "the loop's answer came on the thread that started it";
}

// Connections are spread over the I/O loops by how many each holds when they arrive, so one
// that closes leaves its place to the next, and a burst fills every loop alike.
TEST_F(WorkPools, EachNewConnectionGoesToTheLoopThatHoldsTheFewest) {
  HttpLimits limits;
  limits.threads = 4;
  limits.idle = 20s;
  server_ = std::make_unique<HttpServer>(limits);
  server_->route("GET", "/where", [](const HttpRequest&) {
    return Reply{200, std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())), false};
  });
  listen();
  const int port = server_->port();
  const auto whereIs = [](RawConnection& c) {
    EXPECT_TRUE(c.send("GET /where HTTP/1.1\r\nHost: test\r\n\r\n"));
    return bodyOf(c.readReply(5s));
  };
  const auto countsOf = [&](std::vector<std::unique_ptr<RawConnection>>& open) {
    std::map<std::string, int> on;
    for (auto& c : open) ++on[whereIs(*c)];
    return on;
  };
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < 4; ++i) open.push_back(std::make_unique<RawConnection>(port));
  auto on = countsOf(open);
  ASSERT_EQ(on.size(), 4u) << "four connections on four loops";
  // The third goes; the next one takes its loop, not the one whose turn it would be.
  const std::string left = whereIs(*open[2]);
  open.erase(open.begin() + 2);
  for (int i = 0; i < 500 && server_->openConnections() != 3; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server_->openConnections(), 3);
  open.push_back(std::make_unique<RawConnection>(port));
  EXPECT_EQ(whereIs(*open.back()), left);
  for (int i = 0; i < 8; ++i) open.push_back(std::make_unique<RawConnection>(port));
  on = countsOf(open);
  EXPECT_EQ(on.size(), 4u);
  for (const auto& [loop, holds] : on) EXPECT_EQ(holds, 3) << "12 connections, 3 on each loop";
}

}  // namespace
}  // namespace skarm::server::testing
