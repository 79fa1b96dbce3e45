/*
 * Runs the HTTP client against a real server on the loopback address and checks replies, failures,
 * limits and shutdown. TestServer answers on its own thread and keeps what it received behind a
 * mutex, while the test thread drives the client by polling. A request is posted, the client is
 * pumped until it is done, and then the request object and the server's record are compared. Held
 * replies and an unused port produce the timeouts and refusals.
 */
#include "platform/http/http_client.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace skarm {
namespace {

// A real HTTP server on 127.0.0.1 that remembers what reached it.
class TestServer {
 public:
  struct Received {
    std::string method, path, body, contentType;
  };

  TestServer() {
    server_.set_tcp_nodelay(true);
    // Runs on the server's threads, so the list is changed under the lock and waiting tests are
    // woken.
    server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      std::lock_guard lock(mutex_);
      received_.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type")});
      changed_.notify_all();
    });
    server_.Post("/echo",
                 [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "text/plain"); });
    server_.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello Привет", "text/plain; charset=utf-8");
    });
    server_.Get("/status500", [](const httplib::Request&, httplib::Response& res) {
      res.status = 500;
      res.set_content("oops", "text/plain");
    });
    server_.Get(R"(/bytes/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The number in the path sets the length of the reply, so a test can ask for sizes on either
      // side of a limit.
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    // Answers only when the test lets it, so a client timeout is certain to come first.
    server_.Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // The wait gives up the lock while it sleeps, so other requests can still be logged. The ten
      // seconds are a bound in case nothing sets released_.
      changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
      res.set_content("late", "text/plain");
    });
    // Binding happens before the thread starts, so the port is known as soon as the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }

  // Held replies are released first, since joining would otherwise wait for them. The inner scope
  // gives the mutex back before stop and join, because the handlers need it to finish.
  ~TestServer() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
      changed_.notify_all();
    }
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  std::vector<Received> received() {
    std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so the caller can read it while the server goes on
    // adding.
    return received_;
  }

  // The server logs a request after its handler; wait a bounded while for `count` of them.
  std::vector<Received> waitForRequests(size_t count) {
    std::unique_lock lock(mutex_);
    // On timeout this returns whatever has arrived, so callers check the size themselves.
    changed_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= count; });
    return received_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> received_;
  // Guarded by mutex_, like received_.
  bool released_ = false;
};

// A port nobody listens on: bound once to learn a free number, then closed again.
int freePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port is left at zero, which asks the system to choose a free one. getsockname then tells
  // which it was.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof addr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ADD_FAILURE() << "cannot bind a free port";
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
  close(fd);
  return ntohs(addr.sin_port);
}

// Polls like the frame loop does until `ready` holds; the bound only keeps a broken build
// from hanging the test run.
void pumpUntil(HttpClient& client, const std::function<bool()>& ready) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!ready() && std::chrono::steady_clock::now() < giveUp) {
    client.waitForActivity(1.0 / 60);
    client.poll();
  }
}

void pumpUntilDone(HttpClient& client, const std::shared_ptr<const HttpRequest>& request) {
  pumpUntil(client, [&] { return request->done(); });
  // A failed ASSERT leaves this helper alone; the calling test carries on with its next line.
  ASSERT_TRUE(request->done()) << request->url();
}

TEST(HttpClientTest, PostSendsTheFormFieldsInOrder) {
  TestServer server;
  HttpClient client;
  FormFields form;
  form.add(u"anroidID", u"b3 9f");
  form.add(u"SystemLanguage", u"Russian");
  form.add(u"createdVersion", u"1.0");
  form.add(u"Token", u"Тк&=");
  const auto request = client.post(server.url("/echo"), form);
  // A request just posted is not done yet. It completes while the client is being pumped.
  EXPECT_FALSE(request->done());
  EXPECT_EQ(client.inFlight(), 1u);
  pumpUntilDone(client, request);
  EXPECT_EQ(client.inFlight(), 0u);
  const std::string sent = "anroidID=b3+9f&SystemLanguage=Russian&createdVersion=1.0&Token=%D0%A2%D0%BA%26%3D";
  // The echo sends the body back, so the reply also shows that the encoded form arrived unchanged.
  EXPECT_EQ(request->text(), u"anroidID=b3+9f&SystemLanguage=Russian&createdVersion=1.0&Token=%D0%A2%D0%BA%26%3D");
  EXPECT_FALSE(request->failed()) << request->error();
  EXPECT_EQ(request->status(), 200);
  const auto received = server.waitForRequests(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].path, "/echo");
  EXPECT_EQ(received[0].body, sent);
  EXPECT_EQ(received[0].contentType, "application/x-www-form-urlencoded");
}

TEST(HttpClientTest, GetReadsTheReplyWhateverItsStatus) {
  TestServer server;
  HttpClient client;
  const auto text = client.get(server.url("/text"));
  const auto error = client.get(server.url("/status500"));
  const auto missing = client.get(server.url("/nowhere"));
  // The three requests run side by side and may reach the server in any order, so just their
  // number is checked there.
  pumpUntil(client, [&] { return text->done() && error->done() && missing->done(); });
  EXPECT_EQ(text->text(), u"hello Привет");
  EXPECT_EQ(error->text(), u"oops");
  // An error status still counts as an answer: its body and code are delivered like those of a
  // success.
  EXPECT_EQ(error->status(), 500);
  EXPECT_TRUE(missing->done());
  EXPECT_EQ(missing->status(), 404);
  EXPECT_EQ(server.waitForRequests(3).size(), 3u);
}

TEST(HttpClientTest, FailedRequestsCompleteWithTheEmptyText) {
  const int closedPort = freePort();
  HttpClient client(HttpOptions{1000, 3000});
  // Apart from the refused connection, these cannot be sent as HTTP requests at all. They must
  // still give a request object that ends as failed, with an error text.
  const std::string urls[] = {
      "http://127.0.0.1:" + std::to_string(closedPort) + "/login",  // refused
      "not a url at all",
      "",
      "ftp://127.0.0.1/create",
      "file:///etc/passwd",
      "http://[::1/bad",
  };
  std::vector<std::shared_ptr<const HttpRequest>> requests;
  for (const auto& url : urls) requests.push_back(client.post(url, FormFields()));
  pumpUntil(client, [&] { return client.inFlight() == 0; });
  for (size_t i = 0; i < requests.size(); ++i) {
    ASSERT_TRUE(requests[i]->done()) << urls[i];
    EXPECT_EQ(requests[i]->text(), u"") << urls[i];
    EXPECT_TRUE(requests[i]->failed()) << urls[i];
    EXPECT_FALSE(requests[i]->error().empty()) << urls[i];
  }
}

TEST(HttpClientTest, ARequestWhoseCallerLetGoStillReachesTheServer) {
  TestServer server;
  HttpClient client;
  FormFields form;
  form.add(u"event", u"edit_icon");
  // The returned pointer is dropped on purpose. The client holds the request itself until it has
  // finished.
  client.post(server.url("/echo"), form);  // the owner's routine died at once
  EXPECT_EQ(client.inFlight(), 1u);
  pumpUntil(client, [&] { return client.inFlight() == 0; });
  const auto received = server.waitForRequests(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].body, "event=edit_icon");
}

TEST(HttpClientTest, ASlowServerHitsTheTimeout) {
  TestServer server;
  // The limit of 300 milliseconds is far below the ten seconds for which the server may hold its
  // reply.
  HttpClient client(HttpOptions{1000, 300});
  const auto request = client.post(server.url("/slow"), FormFields());
  pumpUntilDone(client, request);
  EXPECT_EQ(request->text(), u"");
  EXPECT_TRUE(request->failed());
}

TEST(HttpClientTest, RepliesAreCapped) {
  TestServer server;
  HttpOptions options;
  options.maxReplyBytes = 4096;
  HttpClient client(options);
  // Exactly 4096 bytes are accepted. One more makes the request fail with an empty text and not
  // with a shortened one.
  const auto atCap = client.get(server.url("/bytes/4096"));
  const auto overCap = client.get(server.url("/bytes/4097"));
  const auto huge = client.get(server.url("/bytes/3000000"));
  pumpUntil(client, [&] { return client.inFlight() == 0; });
  EXPECT_EQ(atCap->text().size(), 4096u);
  for (const auto& r : {overCap, huge}) {
    ASSERT_TRUE(r->done());
    EXPECT_EQ(r->text(), u"");
    EXPECT_TRUE(r->failed());
  }
}

TEST(HttpClientTest, FinishAllIsBoundedAndEndsEveryRequest) {
  TestServer server;
  // Held by pointer so that the client can be destroyed in the middle of the test, while the
  // server is still running.
  auto client = std::make_unique<HttpClient>(HttpOptions{1000, 10000});
  FormFields form;
  form.add(u"event", u"add_trophies");
  const auto quick = client->post(server.url("/echo"), form);
  const auto slow = client->post(server.url("/slow"), form);
  // One second is enough for the echo but not for the held reply, whose own limit of ten seconds
  // is longer. The slow request is therefore ended by finishAll and not by its timeout.
  client->finishAll(1.0);
  EXPECT_EQ(client->inFlight(), 0u);
  EXPECT_EQ(quick->text(), u"event=add_trophies");
  ASSERT_TRUE(slow->done());
  EXPECT_EQ(slow->text(), u"");

  // A client that goes away ends what it still had, too.
  const auto pending = client->post(server.url("/slow"), form);
  client.reset();
  // The request is shared with the test, so it can still be read after the client is gone.
  EXPECT_TRUE(pending->done());
  EXPECT_EQ(pending->text(), u"");
}

}  // namespace
}  // namespace skarm
