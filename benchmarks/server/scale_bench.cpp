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

#include "benchmarks/support/http_load.h"
#include "core/event_checksum.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server/form.h"
#include "server/http_front.h"
#include "server/http_server.h"
#include "server/log.h"
#include "tests/server/pg_cluster.h"
#include "tests/server/server_fixture.h"
#include "tests/server/server_program.h"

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

struct Setup {
  std::string name, db;
  int processes;
};

struct Bench {
  std::filesystem::path dir;
  Settings settings = testSettings();
  int requests = 300;
};

struct Measured {
  Figures login, event;
  int unproven = 0;  // accounts that do not hold the last name they were given
};

// Starts the setup's processes, gives each connection an account, and times logins, then
// renames (each to a name not used before: a real commit every time).
Measured measure(const Bench& b, const Setup& setup, int connections) {
  std::vector<std::unique_ptr<Program>> servers;
  std::vector<int> ports;
  for (int p = 0; p < setup.processes; ++p) {
    servers.push_back(std::make_unique<Program>(
        std::vector<std::string>{"--port", "0", "--db", setup.db, "--settings", (b.dir / "settings.toml").string(),
                                 "--config", (b.dir / "open.toml").string()},
        b.dir / "server.log"));
    ports.push_back(servers.back()->port);
  }
  auto portOf = [&](int t) { return ports[static_cast<size_t>(t) % ports.size()]; };
  // One account per connection, created through the process that connection talks to.
  std::vector<std::string> tokens, logins;
  for (int t = 0; t < connections; ++t) {
    GameClient client(portOf(t), b.settings);
    tokens.push_back(client.create("bench-" + std::to_string(t)));
    logins.push_back(encodeForm({{"anroidID", "bench"}, {"createdVersion", "1.0"}, {"Token", tokens.back()}}));
  }
  Measured m;
  m.login = load(ports, "/login", connections, b.requests, [&](int t, int) { return logins[t]; });
  const UtilsMy utils(b.settings.keyEncryptStorage);
  auto nameOf = [&](int i) { return u"c" + formatInt(connections) + u"n" + formatInt(i); };
  m.event = load(ports, "/event", connections, b.requests, [&](int t, int i) {
    const std::u16string name = nameOf(i);
    const std::string& token = tokens[static_cast<size_t>(t)];
    return encodeForm({{"Token", token},
                       {"event", toUtf8(utils.Cipher(u"edit_name"))},
                       {"value", toUtf8(utils.Cipher(name))},
                       {"checksum", toUtf8(utils.Cipher(eventChecksumText(fromUtf8(token), u"edit_name", name,
                                                                          b.settings.EventChecksumFactor)))}});
  });
  // The proof that the changes were made: every account holds the last name it was given.
  const std::string last = "\"name\":\"" + toUtf8(nameOf(b.requests - 1)) + "\"";
  for (int t = 0; t < connections; ++t) {
    GameClient client(portOf(t), b.settings);
    if (client.login(tokens[static_cast<size_t>(t)]).body.find(last) == std::string::npos) ++m.unproven;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  Bench b;
  for (int i = 1; i + 1 < argc; i += 2)
    if (!std::strcmp(argv[i], "--requests")) b.requests = std::max(20, std::atoi(argv[i + 1]));
  setLogQuiet(true);
  b.dir = freshTempDir("scale_bench");
  std::ofstream(b.dir / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(b.settings.keyEncryptStorage)
                                         << "\"\nEventChecksumFactor = " << b.settings.EventChecksumFactor << "\n";
  std::ofstream(b.dir / "open.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                        "creates_per_hour = 0\n";
  std::string why;
  auto cluster = PgCluster::start(true, why);
  if (!cluster) {
    std::fprintf(stderr, "scale_bench: %s\n", why.c_str());
    return 1;
  }

  // The trivial handler: the same HTTP server with the game's limits, answering at once.
  HttpServer trivial(httpLimitsOf(Policy::defaults()));
  auto ok = [](const HttpRequest&) { return Reply{200, "ok.", false}; };
  trivial.route("POST", "/login", ok);
  std::string error;
  if (!trivial.bind("127.0.0.1", 0, error)) return 1;
  std::thread trivialThread([&] { trivial.serve(); });
  auto trivialRun = [&](int connections) {
    return load({trivial.port()}, "/login", connections, b.requests, [&](int, int) { return "x=1"; });
  };

  const std::vector<Setup> setups = {{"sqlite x1", (b.dir / "bench.db").string(), 1},
                                     {"postgresql x1", cluster->freshDatabase(), 1},
                                     {"postgresql x2", cluster->freshDatabase(), 2},
                                     {"postgresql x4", cluster->freshDatabase(), 4}};
  std::printf("%d requests per connection and case, loopback, %u cores shared by clients, servers and database\n",
              b.requests, std::thread::hardware_concurrency());
  trivialRun(8);  // warm-up
  int unproven = 0;
  for (int connections : {8, 64}) {
    // The machine is shared, so the reference is taken before every setup and at the end,
    // and its median is what the ratios divide by.
    std::vector<Figures> bases;
    std::vector<Measured> results;
    for (const auto& setup : setups) {
      bases.push_back(trivialRun(connections));
      results.push_back(measure(b, setup, connections));
      unproven += results.back().unproven;
    }
    bases.push_back(trivialRun(connections));
    std::sort(bases.begin(), bases.end(), [](const Figures& x, const Figures& y) { return x.perSecond < y.perSecond; });
    const Figures& base = bases[bases.size() / 2];
    std::printf("\n%d connections (reference: median of %zu trivial runs, %.0f to %.0f req/s)\n", connections,
                bases.size(), bases.front().perSecond, bases.back().perSecond);
    print("trivial handler", base, base.perSecond);
    for (size_t i = 0; i < setups.size(); ++i) {
      print("/login " + setups[i].name, results[i].login, base.perSecond);
      print("/event edit_name " + setups[i].name, results[i].event, base.perSecond);
    }
    const Measured& one = results[1];  // postgresql x1
    for (size_t i = 2; i < setups.size(); ++i)
      std::printf("%-34s /login x%.2f  /event x%.2f of one process\n", ("scaling " + setups[i].name).c_str(),
                  results[i].login.perSecond / one.login.perSecond, results[i].event.perSecond / one.event.perSecond);
  }
  std::printf("\nstored names checked: %s\n",
              unproven == 0 ? "every account holds its last name" : (std::to_string(unproven) + " do not").c_str());
  trivial.stop();
  trivialThread.join();
  std::filesystem::remove_all(b.dir);
  return unproven == 0 ? 0 : 1;
}
