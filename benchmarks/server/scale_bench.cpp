// Scaling of the real server: /login and a durable /event on 1, 2 and 4 processes over one
// PostgreSQL (fsync on), beside one process on SQLite and the trivial handler of the same
// HTTP server, at 8 and 64 connections spread over the processes. On one machine the
// processes, the database and the clients share the cores, so the ratios say what the
// machine gives, not what N machines would.
//
//   scale_bench [--requests N]   (requests per connection and case)
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "../../tests/server/pg_cluster.h"
#include "../../tests/server/server_fixture.h"
#include "../../tests/server/server_program.h"
#include "core/event_checksum.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server/form.h"
#include "server/http_front.h"
#include "server/http_server.h"
#include "server/log.h"

using namespace skarm;
using namespace skarm::server;
using namespace skarm::server::testing;
using Steady = std::chrono::steady_clock;

namespace {

struct Figures {
  double perSecond = 0, p50us = 0, p99us = 0, worstUs = 0;
  int failed = 0;
};

// `connections` threads, each on its own kept-alive connection to ports[t % n], send
// `requests` requests; body(t, i) is the form of request i of thread t.
Figures load(const std::vector<int>& ports, const std::string& path, int connections, int requests,
             const std::function<std::string(int, int)>& body) {
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<int> failed{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < connections; ++t)
    pool.emplace_back([&, t] {
      httplib::Client client("127.0.0.1", ports[static_cast<size_t>(t) % ports.size()]);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(30, 0);
      auto& mine = latencies[static_cast<size_t>(t)];
      mine.reserve(static_cast<size_t>(requests));
      while (!go) std::this_thread::yield();
      for (int i = 0; i < requests; ++i) {
        const std::string form = body(t, i);
        const auto start = Steady::now();
        auto res = client.Post(path.c_str(), form, "application/x-www-form-urlencoded");
        mine.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
        if (!res || res->status != 200 || res->body == "no." || res->body == "try later.") ++failed;
      }
    });
  const auto start = Steady::now();
  go = true;
  for (auto& t : pool) t.join();
  const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Figures f;
  f.perSecond = static_cast<double>(all.size()) / seconds;
  f.p50us = all[all.size() / 2];
  f.p99us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  f.worstUs = all.back();
  f.failed = failed;
  return f;
}

void print(const std::string& what, const Figures& f, double trivial) {
  std::printf("%-34s %8.0f req/s  p50 %7.0f us  p99 %7.0f us  worst %8.0f us  %5.1f%% of trivial%s\n", what.c_str(),
              f.perSecond, f.p50us, f.p99us, f.worstUs, 100.0 * f.perSecond / trivial,
              f.failed ? ("  (" + std::to_string(f.failed) + " failed)").c_str() : "");
}

}  // namespace

int main(int argc, char** argv) {
  int requests = 300;
  for (int i = 1; i + 1 < argc; i += 2)
    if (!std::strcmp(argv[i], "--requests")) requests = std::max(20, std::atoi(argv[i + 1]));
  setLogQuiet(true);
  const auto dir = freshTempDir("scale_bench");
  const Settings settings = testSettings();
  std::ofstream(dir / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(settings.keyEncryptStorage)
                                       << "\"\nEventChecksumFactor = " << settings.EventChecksumFactor << "\n";
  std::ofstream(dir / "open.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                      "creates_per_hour = 0\n";
  std::string why;
  auto cluster = PgCluster::start(true, why);
  if (!cluster) {
    std::fprintf(stderr, "scale_bench: %s\n", why.c_str());
    return 1;
  }

  // The trivial handler: the same HTTP server with the game's limits, answering at once.
  Policy policy = Policy::defaults();
  HttpServer trivial(httpLimitsOf(policy));
  auto ok = [](const HttpRequest&) { return Reply{200, "ok.", false}; };
  trivial.route("POST", "/login", ok);
  trivial.route("POST", "/event", ok);
  std::string error;
  if (!trivial.bind("127.0.0.1", 0, error)) return 1;
  std::thread trivialThread([&] { trivial.serve(); });

  struct Setup {
    std::string name, db;
    int processes;
  };
  const std::vector<Setup> setups = {{"sqlite x1", (dir / "bench.db").string(), 1},
                                     {"postgresql x1", cluster->freshDatabase(), 1},
                                     {"postgresql x2", cluster->freshDatabase(), 2},
                                     {"postgresql x4", cluster->freshDatabase(), 4}};
  UtilsMy utils(settings.keyEncryptStorage);
  std::printf("%d requests per connection and case, loopback, %u cores shared by clients, servers and database\n",
              requests, std::thread::hardware_concurrency());
  for (int connections : {8, 64}) {
    std::vector<std::string> loginBodies(static_cast<size_t>(connections));
    const Figures base = load({trivial.port()}, "/login", connections, requests, [&](int, int) { return "x=1"; });
    std::printf("\n%d connections\n", connections);
    print("trivial handler", base, base.perSecond);
    double login1 = 0, event1 = 0;
    for (const auto& setup : setups) {
      std::vector<std::unique_ptr<Program>> servers;
      std::vector<int> ports;
      for (int p = 0; p < setup.processes; ++p) {
        servers.push_back(std::make_unique<Program>(
            std::vector<std::string>{"--port", "0", "--db", setup.db, "--settings", (dir / "settings.toml").string(),
                                     "--config", (dir / "open.toml").string()},
            dir / "server.log"));
        ports.push_back(servers.back()->port);
      }
      // One account per connection, created through the process that connection talks to.
      std::vector<std::string> tokens;
      for (int t = 0; t < connections; ++t) {
        GameClient client(ports[static_cast<size_t>(t) % ports.size()], settings);
        tokens.push_back(client.create("bench-" + std::to_string(t)));
      }
      std::vector<std::string> logins;
      for (const auto& token : tokens)
        logins.push_back(encodeForm({{"anroidID", "bench"}, {"createdVersion", "1.0"}, {"Token", token}}));
      const Figures login = load(ports, "/login", connections, requests, [&](int t, int) { return logins[t]; });
      // Every report renames the account to a name not used before: a real commit each time.
      const Figures event = load(ports, "/event", connections, requests, [&](int t, int i) {
        const std::u16string name = u"c" + formatInt(connections) + u"n" + formatInt(i);
        const std::string& token = tokens[static_cast<size_t>(t)];
        return encodeForm({{"Token", token},
                           {"event", toUtf8(utils.Cipher(u"edit_name"))},
                           {"value", toUtf8(utils.Cipher(name))},
                           {"checksum", toUtf8(utils.Cipher(eventChecksumText(fromUtf8(token), u"edit_name", name,
                                                                              settings.EventChecksumFactor)))}});
      });
      print("/login " + setup.name, login, base.perSecond);
      print("/event edit_name " + setup.name, event, base.perSecond);
      if (setup.name == "postgresql x1") login1 = login.perSecond, event1 = event.perSecond;
      if (setup.processes > 1 && login1 > 0)
        std::printf("%-34s /login x%.2f  /event x%.2f of one process\n", ("scaling " + setup.name).c_str(),
                    login.perSecond / login1, event.perSecond / event1);
    }
  }
  trivial.stop();
  trivialThread.join();
  std::filesystem::remove_all(dir);
  return 0;
}
