// Scaling of the real server: /login and a durable /event on 1, 2 and 4 processes over one
// PostgreSQL (fsync on), beside one process on SQLite and the trivial handler of the same
// HTTP server, at 8 and 64 connections spread over the processes. On one machine the
// processes, the database and the clients share the cores, so the ratios say what the
// machine gives, not what N machines would.
//
//   scale_bench [--requests N]   (requests per connection and case)
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "tests/server/pg_cluster.h"
#include "benchmarks/support/http_load.h"
#include "tests/server/server_fixture.h"
#include "tests/server/server_program.h"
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

namespace {

using Figures = bench::LoadFigures;

// `connections` threads, each on its own kept-alive connection to ports[t % n], send
// `requests` requests; body(t, i) is the form of request i of thread t. A refusal ("no.",
// "try later.") counts as a failure: every request here should have done its work.
Figures load(const std::vector<int>& ports, const std::string& path, int connections, int requests,
             const std::function<std::string(int, int)>& body) {
  bench::LoadPlan plan;
  plan.ports = ports;
  plan.path = path;
  plan.connections = connections;
  plan.requests = requests;
  plan.body = body;
  plan.failedReply = [](const httplib::Result& res) {
    return !res || res->status != 200 || res->body == "no." || res->body == "try later.";
  };
  return bench::runLoad(plan);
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
  auto trivialRun = [&](int connections) {
    return load({trivial.port()}, "/login", connections, requests, [&](int, int) { return "x=1"; });
  };
  trivialRun(8);  // warm-up
  int unproven = 0;
  for (int connections : {8, 64}) {
    // The machine is shared, so the reference is taken before every setup and at the end,
    // and its median is what the ratios divide by.
    std::vector<Figures> bases;
    struct Row {
      std::string what;
      Figures figures;
    };
    std::vector<Row> rows;
    std::vector<std::string> scaling;
    double login1 = 0, event1 = 0;
    for (const auto& setup : setups) {
      bases.push_back(trivialRun(connections));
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
      auto nameOf = [&](int i) { return u"c" + formatInt(connections) + u"n" + formatInt(i); };
      const Figures event = load(ports, "/event", connections, requests, [&](int t, int i) {
        const std::u16string name = nameOf(i);
        const std::string& token = tokens[static_cast<size_t>(t)];
        return encodeForm({{"Token", token},
                           {"event", toUtf8(utils.Cipher(u"edit_name"))},
                           {"value", toUtf8(utils.Cipher(name))},
                           {"checksum", toUtf8(utils.Cipher(eventChecksumText(fromUtf8(token), u"edit_name", name,
                                                                              settings.EventChecksumFactor)))}});
      });
      // The proof that the changes were made: every account holds the last name it was given.
      const std::string last = "\"name\":\"" + toUtf8(nameOf(requests - 1)) + "\"";
      for (int t = 0; t < connections; ++t) {
        GameClient client(ports[static_cast<size_t>(t) % ports.size()], settings);
        if (client.login(tokens[static_cast<size_t>(t)]).body.find(last) == std::string::npos) ++unproven;
      }
      rows.push_back({"/login " + setup.name, login});
      rows.push_back({"/event edit_name " + setup.name, event});
      if (setup.name == "postgresql x1") login1 = login.perSecond, event1 = event.perSecond;
      if (setup.processes > 1 && login1 > 0) {
        char line[160];
        std::snprintf(line, sizeof line, "%-34s /login x%.2f  /event x%.2f of one process",
                      ("scaling " + setup.name).c_str(), login.perSecond / login1, event.perSecond / event1);
        scaling.emplace_back(line);
      }
    }
    bases.push_back(trivialRun(connections));
    std::sort(bases.begin(), bases.end(), [](const Figures& a, const Figures& b) { return a.perSecond < b.perSecond; });
    const Figures& base = bases[bases.size() / 2];
    std::printf("\n%d connections (reference: median of %zu trivial runs, %.0f to %.0f req/s)\n", connections,
                bases.size(), bases.front().perSecond, bases.back().perSecond);
    print("trivial handler", base, base.perSecond);
    for (const auto& row : rows) print(row.what, row.figures, base.perSecond);
    for (const auto& line : scaling) std::printf("%s\n", line.c_str());
  }
  std::printf("\nstored names checked: %s\n", unproven == 0 ? "every account holds its last name"
                                                          : (std::to_string(unproven) + " accounts do not").c_str());
  trivial.stop();
  trivialThread.join();
  std::filesystem::remove_all(dir);
  return unproven == 0 ? 0 : 1;
}
