// A scripted HTTP server on 127.0.0.1 for tests that need the game server to say something
// chosen: it records every request it receives and answers each path from a list of replies.
//
//   test::ScriptedServer server;                  // listens on a free port
//   server.script("/login", {"", accountJson});   // first "" (as if down), then the account
//   useSettingsWith(server.baseUrl());
//   ... run frames ...
//   auto login = server.requestsTo("/login");     // method, path, form fields in order, body
//
// Replies of a path are used in order; the last one repeats. A path without a script
// answers "" with status 404. stop() and start() let a test take the server away and bring
// it back on the same port; the record of requests survives that.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
}

namespace skarm::test {

struct ReceivedRequest {
  std::string method;                                       // "GET", "POST"
  std::string path;                                         // without the query
  std::vector<std::pair<std::string, std::string>> fields;  // URL-decoded, UTF-8, as sent
  std::string body;                                         // raw

  // The value of the first field called `name`; "" when there is none.
  std::string field(const std::string& name) const;
  std::vector<std::string> fieldNames() const;
};

class ScriptedServer {
 public:
  // Port 0: a free port chosen by the system. Starts listening at once.
  explicit ScriptedServer(int port = 0);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  void start();  // listens again on the same port; no-op while running
  void stop();   // requests are refused until start()
  bool running() const;

  int port() const { return port_; }
  std::string baseUrl() const;  // "http://127.0.0.1:PORT"

  void script(const std::string& path, std::vector<std::string> replies);
  // While held, a request is recorded on arrival and answered only once released (or after
  // 10 s, so a test that forgets cannot hang): a slow server, with the reply still to come.
  void holdReplies(bool hold);

  std::vector<ReceivedRequest> requests() const;
  std::vector<ReceivedRequest> requestsTo(const std::string& path) const;
  // Waits (bounded) until `count` requests in all have arrived; returns what has.
  std::vector<ReceivedRequest> waitForRequests(size_t count,
                                               std::chrono::milliseconds limit = std::chrono::seconds(10)) const;

 private:
  void listen();
  std::string nextReply(const std::string& path, bool& scripted);

  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::condition_variable released_;
  bool holding_ = false;
  std::vector<ReceivedRequest> requests_;
  std::map<std::string, std::vector<std::string>> scripts_;
  std::map<std::string, size_t> used_;
};

// Splits an "a=1&b=2" body into decoded fields, in order ('+' is a space, %XX a byte).
std::vector<std::pair<std::string, std::string>> decodeForm(const std::string& body);

}  // namespace skarm::test
