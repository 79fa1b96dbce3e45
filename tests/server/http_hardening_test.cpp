// What a hostile or broken client can do to the HTTP side, tried with raw bytes on the real
// server: compressed and oversized bodies, header floods, trickling and idle connections,
// refusals in the middle of a request, ranges, and a flood of refusals in the log.
#include <algorithm>
#include <cctype>
#include <future>
#include <mutex>
#include <vector>

#include "raw_connection.h"
#include "server/log.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

using namespace std::chrono_literals;

const std::string kCostRequest = "GET /shop/characters_slot1/cost HTTP/1.1\r\nHost: t\r\n\r\n";

std::string post(const std::string& path, const std::string& extraHeaders, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class HttpHardening : public ServerFixture {
 protected:
  // Short deadlines keep the waits of these tests short; the margins stay wide.
  void startWith(const Policy& policy, int threads = 4) {
    HttpLimits limits = httpLimitsOf(policy);
    limits.threads = threads;
    limits.idle = 1000ms;
    limits.requestDeadline = 1000ms;
    limits.writeDeadline = 1000ms;
    limits_ = limits;
    start(policy);
  }
};

TEST_F(HttpHardening, CompressedAndOddlyFramedBodiesAreRefusedUnread) {
  startWith(openPolicy());
  const std::string form = "promo=WELCOME&token=" + std::string(30, 'x');
  struct Case {
    std::string request;
    int status;
  } cases[] = {
      {post("/shop/promo", "Content-Encoding: gzip\r\n", std::string(64, '\x1f')), 415},
      {post("/shop/promo", "Content-Encoding: br\r\n", std::string(64, '\x0b')), 415},
      {post("/shop/promo", "Content-Encoding: deflate, gzip\r\n", "x"), 415},
      {post("/shop/promo", "Content-Encoding: identity\r\n", form), 200},
      {"POST /shop/promo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip, chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", 501},
      {"POST /shop/promo HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400},
      {"GARBAGE\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    RawConnection raw(port_);
    ASSERT_TRUE(raw.send(c.request));
    const std::string reply = raw.readReply(5s);
    EXPECT_EQ(statusOf(reply), c.status) << c.request.substr(0, 80) << "\n" << reply;
    if (c.status != 200) {
      EXPECT_TRUE(raw.closedWithin(5s)) << c.request.substr(0, 80);
    }
  }
}

TEST_F(HttpHardening, BodiesAreBoundedWhateverTheirFraming) {
  startWith(openPolicy());
  // Chunks within the limit are read as one body.
  {
    RawConnection raw(port_);
    ASSERT_TRUE(
        raw.send("POST /shop/promo HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "6\r\npromo=\r\n7\r\nWELCOME\r\n0\r\n\r\n"));
    const std::string reply = raw.readReply(5s);
    EXPECT_EQ(statusOf(reply), 200) << reply;
    EXPECT_EQ(bodyOf(reply), "no.");  // no token: a real answer from the handler
  }
  // 64 KB of chunks: refused once the limit is passed, without waiting for the end.
  {
    RawConnection raw(port_);
    std::string chunked = "POST /login HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 64; ++i) chunked += "400\r\n" + std::string(1024, 'a') + "\r\n";
    raw.send(chunked);
    const std::string reply = raw.readReply(5s);
    EXPECT_EQ(statusOf(reply), 413) << reply;
    EXPECT_TRUE(raw.closedWithin(5s));
  }
  // A declared length over the limit is refused before its body is read.
  {
    RawConnection raw(port_);
    ASSERT_TRUE(raw.send("POST /login HTTP/1.1\r\nHost: t\r\nContent-Length: 536870912\r\n\r\n"));
    EXPECT_EQ(statusOf(raw.readReply(5s)), 413);
    EXPECT_TRUE(raw.closedWithin(5s));
  }
}

TEST_F(HttpHardening, HeaderCountAndSizeAreBounded) {
  startWith(openPolicy());
  std::string many = "GET /shop/characters_slot1/cost HTTP/1.1\r\nHost: t\r\n";
  for (int i = 0; i < 200; ++i) many += "X-Flood-" + std::to_string(i) + ": v\r\n";
  const std::string huge = "GET /shop/characters_slot1/cost HTTP/1.1\r\nHost: t\r\nX-Big: " +
                           std::string(std::size_t{16} * 1024, 'b') + "\r\n\r\n";
  for (const std::string& request : {many + "\r\n", huge}) {
    RawConnection raw(port_);
    raw.send(request);
    EXPECT_EQ(statusOf(raw.readReply(5s)), 431);
    EXPECT_TRUE(raw.closedWithin(5s));
  }
  // Headers in bounds still get their answer.
  RawConnection raw(port_);
  ASSERT_TRUE(raw.send(kCostRequest));
  EXPECT_EQ(statusOf(raw.readReply(5s)), 200);
}

TEST_F(HttpHardening, TricklingClientsAreCutAndHoldNobodyUp) {
  startWith(openPolicy(), 4);
  // Ten times as many tricklers as answering threads, each sending a byte every 200 ms.
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 40; ++i) slow.push_back(std::make_unique<RawConnection>(port_));
  std::atomic<bool> served{false};
  std::atomic<int> cut{0};
  std::thread trickle([&] {
    const std::string request = "POST /login HTTP/1.1\r\nHost: t\r\nX-Slow: ";
    std::vector<bool> open(slow.size(), true);
    // Bounded: the server's deadline is 1 s; after 15 s the cut has failed.
    for (int round = 0; round < 75 && cut < static_cast<int>(slow.size()); ++round) {
      for (size_t i = 0; i < slow.size(); ++i) {
        if (open[i] && !slow[i]->send(std::string(1, request[static_cast<size_t>(round) % request.size()]))) {
          open[i] = false;
          ++cut;
        }
      }
      std::this_thread::sleep_for(200ms);
    }
  });
  std::this_thread::sleep_for(300ms);
  // While they trickle, a device gets its answers.
  EXPECT_EQ(client_->get("/shop/characters_slot1/cost").status, 200);
  EXPECT_EQ(client_->create().size(), 30u);
  served = true;
  trickle.join();
  EXPECT_EQ(cut.load(), 40) << "connections still trickling after 15 s";
}

TEST_F(HttpHardening, IdleConnectionsAreCut) {
  startWith(openPolicy());
  RawConnection silent(port_);
  EXPECT_TRUE(silent.closedWithin(10s));
  RawConnection kept(port_);
  ASSERT_TRUE(kept.send(kCostRequest));
  EXPECT_EQ(statusOf(kept.readReply(5s)), 200);
  EXPECT_TRUE(kept.closedWithin(10s));  // kept alive, then idle
}

TEST_F(HttpHardening, ConnectionsPerAddressAreCapped) {
  Policy policy = openPolicy();
  policy.connectionsPerAddress = 3;
  HttpLimits limits = httpLimitsOf(policy);
  limits.idle = 30s;  // the three must stay while the fourth knocks
  limits_ = limits;
  start(policy);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 3; ++i) held.push_back(std::make_unique<RawConnection>(port_));
  for (int i = 0; i < 500 && front_->http().openConnections() < 3; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(front_->http().openConnections(), 3);
  RawConnection fourth(port_);
  EXPECT_TRUE(fourth.closedWithin(10s));
  // The held ones still work, and a freed place can be taken again.
  ASSERT_TRUE(held[0]->send(kCostRequest));
  EXPECT_EQ(statusOf(held[0]->readReply(5s)), 200);
  held[1]->close();
  for (int i = 0; i < 500 && front_->http().openConnections() > 2; ++i) std::this_thread::sleep_for(10ms);
  RawConnection again(port_);
  ASSERT_TRUE(again.send(kCostRequest));
  EXPECT_EQ(statusOf(again.readReply(5s)), 200);
}

TEST(ConnectionGroups, AnIpv6Slash64CountsAsOneAddress) {
  const struct {
    const char* client;
    const char* group;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"203.0.113.9", "203.0.113.9"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"not an address", "not an address"},
  };
  for (const auto& c : cases) EXPECT_EQ(connectionGroupOf(c.client), c.group) << c.client;
}

TEST_F(HttpHardening, TheLastSlotsAreKeptForAddressesThatHoldFew) {
  HttpLimits limits = httpLimitsOf(openPolicy());
  limits.idle = 30s;  // every connection stays while the next knocks
  limits.maxConnections = 10;
  limits.reservedConnections = 3;
  limits.fewConnections = 2;
  limits_ = limits;
  start(openPolicy());
  std::vector<std::unique_ptr<RawConnection>> held;
  auto connect = [&](const char* from) {
    held.push_back(std::make_unique<RawConnection>(port_, from));
    const int before = front_->http().openConnections();
    for (int i = 0; i < 100 && front_->http().openConnections() == before; ++i) std::this_thread::sleep_for(10ms);
    if (front_->http().openConnections() == before) return !held.back()->closedWithin(2s);
    return true;
  };
  // One busy address takes every slot but the reserved ones, and then no more.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(connect("127.0.0.1")) << i;
  EXPECT_FALSE(connect("127.0.0.1"));
  // Addresses that hold few still get in, each up to `fewConnections`, until all are taken.
  EXPECT_TRUE(connect("127.0.0.2"));
  EXPECT_TRUE(connect("127.0.0.2"));
  EXPECT_FALSE(connect("127.0.0.2"));
  EXPECT_TRUE(connect("127.0.0.3"));
  EXPECT_EQ(front_->http().openConnections(), 10);
  EXPECT_FALSE(connect("127.0.0.4"));
  // The ones let in are served.
  ASSERT_TRUE(held[8]->send(kCostRequest));
  EXPECT_EQ(statusOf(held[8]->readReply(5s)), 200);
}

TEST_F(HttpHardening, StopEndsWhateverTheClientsDo) {
  HttpLimits limits = httpLimitsOf(openPolicy());
  limits.threads = 4;  // the real deadlines: the stop must not wait for them
  limits_ = limits;
  start(openPolicy());
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<RawConnection>(port_));
    clients.back()->send("POST /login HTTP/1.1\r\nHost: t\r\nContent-Length: 100\r\n\r\nanroid");  // never finished
  }
  for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<RawConnection>(port_));  // silent
  RawConnection reading(port_);
  reading.send(kCostRequest);  // asks, then never reads the reply
  std::this_thread::sleep_for(200ms);
  auto stopped = std::async(std::launch::async, [this] { stop(); });
  EXPECT_EQ(stopped.wait_for(20s), std::future_status::ready) << "the stop waited for its clients";
  stopped.wait();
}

TEST_F(HttpHardening, AnEarlyRefusalLeavesNoBodyBehind) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 0.001;
  policy.requestBurst = 1;
  startWith(policy);
  RawConnection raw(port_);
  ASSERT_TRUE(raw.send(kCostRequest));
  EXPECT_EQ(statusOf(raw.readReply(5s)), 200);
  // The body of the refused POST looks like a request of its own, and arrives apart from
  // its headers: it must not be answered as one.
  const std::string inner = "GET /shop/characters_slot1/name HTTP/1.1\r\nHost: t\r\n\r\n";
  ASSERT_TRUE(
      raw.send("POST /event HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(inner.size()) + "\r\n\r\n"));
  std::this_thread::sleep_for(200ms);
  raw.send(inner);
  const std::string rest = raw.readAll(3s);
  EXPECT_EQ(replyCount(rest), 1) << rest;
  EXPECT_EQ(statusOf(rest), 429) << rest;
}

TEST_F(HttpHardening, AnHttp10ClientIsKeptOnlyWhenItAsksAndIsToldSo) {
  startWith(openPolicy());
  auto says = [](std::string reply, const std::string& header) {
    std::transform(reply.begin(), reply.end(), reply.begin(), [](unsigned char c) { return std::tolower(c); });
    return reply.find("\r\n" + header + "\r\n") != std::string::npos;
  };
  RawConnection kept(port_);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(kept.send("GET /shop/characters_slot1/cost HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n"));
    const std::string reply = kept.readReply(5s);
    EXPECT_EQ(statusOf(reply), 200) << "request " << i;
    EXPECT_TRUE(says(reply, "connection: keep-alive")) << reply;
  }
  RawConnection once(port_);
  ASSERT_TRUE(once.send("GET /shop/characters_slot1/cost HTTP/1.0\r\n\r\n"));
  const std::string reply = once.readReply(5s);
  EXPECT_EQ(statusOf(reply), 200);
  EXPECT_FALSE(says(reply, "connection: keep-alive")) << reply;
  EXPECT_TRUE(once.closedWithin(500ms)) << "closed after the reply, not after the idle second";
}

TEST_F(HttpHardening, RangesAreIgnored) {
  startWith(openPolicy());
  const std::string whole = client_->get("/shop/characters_slot1/name").body;
  std::string ranges = "bytes=0-0";
  for (int i = 1; i < 1300; ++i) ranges += "," + std::to_string(i % 8) + "-" + std::to_string(i % 8);
  RawConnection raw(port_);
  ASSERT_TRUE(raw.send("GET /shop/characters_slot1/name HTTP/1.1\r\nHost: t\r\nRange: " + ranges + "\r\n\r\n"));
  const std::string reply = raw.readReply(5s);
  EXPECT_EQ(statusOf(reply), 200) << reply.substr(0, 200);
  EXPECT_EQ(bodyOf(reply), whole);
}

TEST_F(HttpHardening, FieldsThatAreNotUtf8AreRefused) {
  startWith(openPolicy());
  const Sent created = client_->post("/create", {{"anroidID", "dev\xFF\xFE"},
                                                 {"SystemLanguage", "English"},
                                                 {"createdVersion", "1.0"},
                                                 {"deviceModel", "Phone \xC0\xAF"},
                                                 {"osVersion", "Android 13"}});
  EXPECT_EQ(created.status, 400);
  EXPECT_EQ(created.body, "bad request.");
  const std::string token = client_->create();
  ASSERT_EQ(token.size(), 30u);
  EXPECT_EQ(client_->post("/login", {{"createdVersion", "1.0\xED\xA0\x80"}, {"Token", token}}).status, 400);
  EXPECT_EQ(client_->post("/shop/promo", {{"promo", "WELCOME\x80"}, {"token", token}}).status, 400);
  EXPECT_EQ(account(token).coins, openPolicy().startCoins);
}

TEST_F(HttpHardening, AFloodOfRefusalsIsSummedUpInTheLog) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 0.001;
  policy.requestBurst = 1;
  startWith(policy);
  flushRefusals(true);  // a fresh interval, whatever other tests refused
  std::mutex mutex;
  std::vector<std::string> lines;
  setLogSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(line);
  });
  int refused = 0;
  for (int i = 0; i < 400; ++i) refused += client_->get("/shop/characters_slot1/cost").status == 429;
  stop();  // writes the summary of the interval under way
  setLogSink(nullptr);
  EXPECT_EQ(refused, 399);
  std::lock_guard lock(mutex);
  ASSERT_LE(lines.size(), 3u);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "skarm-server: refused /shop/characters_slot1/cost from 127.0.0.1: rate limit");
  EXPECT_NE(lines[1].find("(and 398 more in the last"), std::string::npos) << lines[1];
}

}  // namespace
}  // namespace skarm::server::testing
