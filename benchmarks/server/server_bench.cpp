// Requests per second and latency of the game server on loopback, next to a trivial
// handler of the same HTTP library with the same thread pool: the ratio is what the game
// server's own work costs. Bounded: every client thread sends a fixed number of requests.
//
//   server_bench [--threads N] [--requests N] [--rounds N]
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/http_load.h"
#include "core/event_checksum.h"
#include "core/settings.h"
#include "core/utils_my.h"
#include "platform/text/utf.h"
#include "server/clock.h"
#include "server/form.h"
#include "server/game_service.h"
#include "server/http_front.h"
#include "server/log.h"
#include "server/sqlite_account_store.h"
#include "server/sqlite_sync_counter.h"
#include "server/tokens.h"

using namespace skarm;
using namespace skarm::server;
using Steady = std::chrono::steady_clock;

namespace {

struct Figures : bench::LoadFigures {
  double syncsPerRequest = -1;  // fsyncs of the database per request, where it writes
};

// Each thread sends `requests` requests over one kept-alive connection; `body(t, i)` gives
// the form of request i of thread t.
Figures load(int port, const std::string& path, int threads, int requests,
             const std::function<std::string(int, int)>& body) {
  bench::LoadPlan plan;
  plan.ports = {port};
  plan.path = path;
  plan.connections = threads;
  plan.requests = requests;
  plan.body = body;
  plan.readTimeoutSeconds = 10;
  Figures f;
  static_cast<bench::LoadFigures&>(f) = bench::runLoad(plan);
  return f;
}

Figures median(std::vector<Figures> runs) {
  auto pick = [&](auto member) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.*member);
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  Figures f;
  f.perSecond = pick(&Figures::perSecond);
  f.p50us = pick(&Figures::p50us);
  f.p99us = pick(&Figures::p99us);
  f.worstUs = pick(&Figures::worstUs);
  f.syncsPerRequest = pick(&Figures::syncsPerRequest);
  for (const auto& r : runs) f.failed += r.failed;
  return f;
}

// The disk's own reference: the time of one 4 KB write and fsync in the database's folder.
// A durable change cannot be answered sooner than its fsync, so `clients / fsync time` is
// the most that any commit scheme can answer.
double fsyncMicros(const std::filesystem::path& dir) {
  const auto path = dir / "fsync_probe";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  char block[4096] = {};
  constexpr int kRounds = 100;
  auto start = Steady::now();
  for (int i = 0; i < kRounds; ++i) {
    std::fwrite(block, 1, sizeof block, f);
    std::fflush(f);
    ::fsync(::fileno(f));
  }
  const double us = std::chrono::duration<double, std::micro>(Steady::now() - start).count() / kRounds;
  std::fclose(f);
  std::filesystem::remove(path);
  return us;
}

void print(const char* what, const Figures& f, const Figures* baseline) {
  std::printf("%-36s %9.0f req/s  p50 %6.0f us  p99 %6.0f us  worst %7.0f us", what, f.perSecond, f.p50us, f.p99us,
              f.worstUs);
  if (baseline) std::printf("  %5.1f%% of trivial", 100.0 * f.perSecond / baseline->perSecond);
  if (f.syncsPerRequest >= 0) std::printf("  %.3f fsync/request", f.syncsPerRequest);
  if (f.failed) std::printf("   (%d failed)", f.failed);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 16, requests = 2000, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--threads")) threads = std::max(1, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--requests")) requests = std::max(10, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--rounds")) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  setLogQuiet(true);

  Policy policy = Policy::defaults();
  policy.requestsPerSecond = 0;
  policy.accountRequestsPerSecond = 0;
  policy.createsPerHour = 0;
  policy.httpThreads = std::max(16, threads);

  // The trivial handler: the same HTTP server with the game's limits, answering at once.
  HttpServer trivial(httpLimitsOf(policy));
  auto ok = [](const HttpRequest&) { return Reply{200, "ok.", false}; };
  trivial.route("POST", "/login", ok);
  trivial.route("POST", "/event", ok);
  std::string trivialError;
  if (!trivial.bind("127.0.0.1", 0, trivialError)) {
    std::fprintf(stderr, "server_bench: %s\n", trivialError.c_str());
    return 1;
  }
  const int trivialPort = trivial.port();
  std::thread trivialThread([&] { trivial.serve(); });

  auto dir = std::filesystem::temp_directory_path() / ("skarm_server_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::string error;
  auto store = SqliteAccountStore::open((dir / "bench.db").string(), error);
  if (!store) {
    std::fprintf(stderr, "server_bench: %s\n", error.c_str());
    return 1;
  }
  Settings settings = Settings::defaults();
  SystemClock clock;
  GameService service(*store, policy, settings, clock);
  HttpFront front(service);
  if (!front.bind("127.0.0.1", 0, error)) {
    std::fprintf(stderr, "server_bench: %s\n", error.c_str());
    return 1;
  }
  std::thread serving([&] { front.serve(); });

  // One account per client thread, as separate devices would have.
  std::vector<std::string> tokens;
  {
    httplib::Client c("127.0.0.1", front.port());
    for (int t = 0; t < threads; ++t) {
      auto res = c.Post("/create", "anroidID=bench" + std::to_string(t) + "&createdVersion=1.0",
                        "application/x-www-form-urlencoded");
      tokens.push_back(res ? res->body : "");
    }
  }
  UtilsMy utils(settings.keyEncryptStorage);
  auto eventForm = [&](const std::string& token, std::u16string_view name, std::u16string_view value) {
    return encodeForm({{"Token", token},
                       {"event", toUtf8(utils.Cipher(name))},
                       {"value", toUtf8(utils.Cipher(value))},
                       {"checksum", toUtf8(utils.Cipher(eventChecksumText(fromUtf8(token), name, value,
                                                                          settings.EventChecksumFactor)))}});
  };
  for (const auto& token : tokens) {
    httplib::Client c("127.0.0.1", front.port());
    c.Post("/event", eventForm(token, u"open_box_free", u"box"), "application/x-www-form-urlencoded");
  }
  std::vector<std::string> loginForms, boxForms;
  for (const auto& token : tokens) {
    loginForms.push_back(encodeForm({{"anroidID", "bench"},
                                     {"SystemLanguage", "English"},
                                     {"createdVersion", "1.0"},
                                     {"deviceModel", "Bench"},
                                     {"osVersion", "Linux"},
                                     {"Token", token}}));
    boxForms.push_back(eventForm(token, u"open_box_free", u"box"));
  }
  // Every write request renames its account to a name no request before it used, so every
  // one of them must reach the disk; the names are checked afterwards.
  int round = 0;
  auto nameOf = [&](int t, int i) {
    return u"b" + fromUtf8(std::to_string(round)) + u"t" + fromUtf8(std::to_string(t)) + u"n" +
           fromUtf8(std::to_string(i));
  };
  auto renameForm = [&](int t, int i) { return eventForm(tokens[t], u"edit_name", nameOf(t, i)); };
  auto measureWrites = [&] {
    const uint64_t syncsBefore = sqliteSyncCount();
    Figures f = load(front.port(), "/event", threads, requests, renameForm);
    f.syncsPerRequest = static_cast<double>(sqliteSyncCount() - syncsBefore) / (threads * requests);
    return f;
  };

  std::printf("%d client threads x %d requests each, loopback, server pool %d threads; median of %d rounds\n", threads,
              requests, policy.httpThreads, rounds);
  // The machine is shared and loopback figures wander, so every round measures all four
  // one after the other and each figure is the median over the rounds.
  std::vector<Figures> base, login, boxRefused, rename;
  // The disk is shared too: its fsync time is taken before and after the rounds.
  const double fsyncBeforeUs = fsyncMicros(dir);
  load(trivialPort, "/login", threads, requests / 10, [&](int t, int) { return loginForms[t]; });  // warm-up
  for (round = 0; round < rounds; ++round) {
    base.push_back(load(trivialPort, "/login", threads, requests, [&](int t, int) { return loginForms[t]; }));
    login.push_back(load(front.port(), "/login", threads, requests, [&](int t, int) { return loginForms[t]; }));
    boxRefused.push_back(load(front.port(), "/event", threads, requests, [&](int t, int) { return boxForms[t]; }));
    rename.push_back(measureWrites());
  }
  const Figures trivialFigures = median(base);
  const double fsyncUs = std::min(fsyncBeforeUs, fsyncMicros(dir));
  std::printf(
      "disk: one 4 KB write + fsync takes %.0f us (the better of before and after the rounds), so %d clients "
      "can get at most %.0f durable answers/s\n",
      fsyncUs, threads, fsyncUs > 0 ? threads * 1e6 / fsyncUs : 0.0);
  print("trivial handler", trivialFigures, nullptr);
  print("/login", median(login), &trivialFigures);
  print("/event open_box_free (refused, read)", median(boxRefused), &trivialFigures);
  print("/event edit_name (durable change)", median(rename), &trivialFigures);

  // The proof that the writes were done: each account holds the last name it was given.
  --round;
  int wrong = 0;
  for (int t = 0; t < threads; ++t) {
    auto a = store->loadAccountByTokenHash(tokenHash(tokens[t]));
    if (!a || a->name != nameOf(t, requests - 1)) ++wrong;
  }
  std::printf("stored names checked: %d of %d accounts hold their last name\n", threads - wrong, threads);

  front.stop();
  serving.join();
  trivial.stop();
  trivialThread.join();
  store.reset();
  std::filesystem::remove_all(dir);
  return wrong == 0 ? 0 : 1;
}
