// The server as it ships: the real skarm-server program with its default pools, driven over
// loopback by wrk at 1, 16, 256 and 1024 connections, beside what bounds it, all in one run:
//   - the trivial handler (the same HTTP server answering "ok." on its I/O threads), a process
//     of its own started with the server's default pool, and with other pool sizes, several
//     samples of each taken in turn, to show how far the default is from the best one;
//   - bare SQLite (WAL, synchronous=FULL, one insert a commit) on the same disk;
//   - PostgreSQL's own pgbench simple-update (fsync on), on a cluster started like the tests',
//     and the same server program on that cluster, its logins against the trivial handler and
//     its durable writes against pgbench.
// Every figure is a ratio to one of those; each case gives its mean, p99 and worst, and proves
// its work (the replies wrk saw, the names the accounts hold afterwards, the rows inserted,
// the transactions pgbench logged). Beside the rates of the server processes: their CPU time
// and context switches per request, steadier than the rates on a shared machine.
//
//   ship_bench [--seconds S] [--connections 1,16,256,1024] [--samples N] [--pools 1,2,4,8]
//   ship_bench --server OLD-BINARY --io-threads N   (another build, measured unchecked, beside
//                                                   the trivial handler on N threads)
//   ship_bench --check   (starts the server and the trivial handler as the benchmark does and
//                         checks that they run with the default pools; a test runs this)
//   ship_bench --trivial-server N   (the trivial handler on N I/O threads, 0: the default;
//                                    what the benchmark starts as its reference)
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "core/event_checksum.h"
#include "core/utils_my.h"
#include "platform/text/utf.h"
#include "server/form.h"
#include "server/http_server.h"
#include "server/policy.h"
#include "server/store_open.h"
#include "tests/server/pg_cluster.h"
#include "tests/server/server_fixture.h"
#include "tests/server/server_program.h"

using namespace skarm;
using namespace skarm::server;
using namespace skarm::server::testing;

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double perSecond = 0, meanUs = 0, p99Us = 0, worstUs = 0;
  long requests = 0, failed = 0;  // failed: non-2xx, socket errors, time-outs
  // The serving process's CPU time and context switches (all its threads) per request; < 0:
  // not measured (the bare database cases).
  double cpuUsPerRequest = -1, switchesPerRequest = -1;
};

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// /proc files have no size to seek to; read them as a stream.
std::string slurpProc(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a process has used so far: CPU time of all its threads, and their context switches.
struct Usage {
  double cpuUs = 0;
  long switches = 0;
};

Usage usageOf(pid_t pid) {
  Usage u;
  const std::string stat = slurpProc("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command's closing parenthesis, from the state (field 3) on.
  const size_t close = stat.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
      if (i >= 14) ticks += std::atof(field.c_str());  // utime, stime
    u.cpuUs = ticks * 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::istringstream status(slurpProc(task.path() / "status"));
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        u.switches += std::atol(line.substr(line.find(':') + 1).c_str());
  }
  return u;
}

// Runs a command, its stdout as text.
std::string capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  pclose(pipe);
  return out;
}

// wrk's "1.23ms", "456.78us", "2.00s" as microseconds.
double micros(const std::string& text) {
  const double v = std::atof(text.c_str());
  if (text.find("us") != std::string::npos) return v;
  if (text.find("ms") != std::string::npos) return v * 1e3;
  if (text.find('m') != std::string::npos) return v * 60e6;
  return v * 1e6;
}

// A Lua script for wrk that sends `bodies` in turn (each thread from its own start), as POST
// to `path`, or GETs of `path` without bodies.
std::filesystem::path wrkScript(const std::filesystem::path& dir, const std::string& name, const std::string& method,
                                const std::string& path, const std::vector<std::string>& bodies) {
  auto file = dir / (name + ".lua");
  std::ofstream lua(file);
  lua << "local bodies = {\n";
  for (const auto& b : bodies) lua << "  \"" << b << "\",\n";  // form bodies: no quotes, no backslashes
  lua << "}\nlocal i = 0\n"
      << "function init(args) math.randomseed(os.time() + tonumber(tostring({}):sub(8), 16)); "
         "i = math.random(math.max(#bodies, 1)) end\n"
      << "function request()\n"
      << "  if #bodies == 0 then return wrk.format(\"" << method << "\", \"" << path << "\") end\n"
      << "  i = i % #bodies + 1\n"
      << "  return wrk.format(\"" << method << "\", \"" << path
      << "\", {[\"Content-Type\"] = \"application/x-www-form-urlencoded\"}, bodies[i])\n"
      << "end\n";
  return file;
}

// `server`: the serving process, whose CPU time and switches are counted over the run.
Figures runWrk(int port, const std::filesystem::path& script, int connections, int seconds, pid_t server) {
  const int threads = std::min(connections, 4);
  const std::string command = "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
                              std::to_string(seconds) + "s --timeout 10s --latency -s " + script.string() +
                              " http://127.0.0.1:" + std::to_string(port) + " 2>&1";
  const Usage before = usageOf(server);
  const std::string out = capture(command);
  const Usage after = usageOf(server);
  Figures f;
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(Latency\s+(\S+)\s+(\S+)\s+(\S+))"))) {
    f.meanUs = micros(m[1]);
    f.worstUs = micros(m[3]);
  }
  if (std::regex_search(out, m, std::regex(R"(\n\s+99%\s+(\S+))"))) f.p99Us = micros(m[1]);
  if (std::regex_search(out, m, std::regex(R"((\d+) requests in)"))) f.requests = std::atol(m[1].str().c_str());
  if (std::regex_search(out, m, std::regex(R"(Requests/sec:\s+(\S+))"))) f.perSecond = std::atof(m[1].str().c_str());
  if (std::regex_search(out, m, std::regex(R"(Non-2xx or 3xx responses: (\d+))")))
    f.failed += std::atol(m[1].str().c_str());
  if (std::regex_search(out, m, std::regex(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))")))
    for (int i = 1; i <= 4; ++i) f.failed += std::atol(m[i].str().c_str());
  if (f.requests == 0) std::fprintf(stderr, "ship_bench: wrk gave no figures:\n%s\n", out.c_str());
  if (f.requests > 0) {
    // Counted from before wrk connects to after it has gone: the connections' set-up is in it.
    f.cpuUsPerRequest = (after.cpuUs - before.cpuUs) / static_cast<double>(f.requests);
    f.switchesPerRequest = static_cast<double>(after.switches - before.switches) / static_cast<double>(f.requests);
  }
  return f;
}

// The trivial handler as the server runs: a process of its own (this program with
// --trivial-server), so that it shares nothing with the benchmark but the machine, on `threads`
// I/O threads (0: the default, as the server gets it).
class Trivial {
 public:
  // `binary`: another build of this benchmark, whose trivial handler is compared; empty: this one.
  Trivial(const std::filesystem::path& dir, int threads, const std::string& binary = "")
      : program_(binary.empty() ? std::filesystem::read_symlink("/proc/self/exe").string() : binary,
                 {"--trivial-server", std::to_string(threads)}, dir / "trivial.log") {
    // Its log line of this start is the last one there.
    std::smatch m;
    const std::string text = slurp(dir / "trivial.log");
    const std::regex line(R"(trivial handler: (\d+) I/O threads)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
      threads_ = std::stoi((*it)[1]);
    if (program_.port <= 0) std::fprintf(stderr, "ship_bench: the trivial handler did not start:\n%s\n", text.c_str());
  }
  ~Trivial() { program_.stop(SIGTERM); }
  int port() const { return program_.port; }
  pid_t pid() const { return program_.pid(); }
  int threads() const { return threads_; }

 private:
  Program program_;
  int threads_ = 0;
};

// The trivial handler's own process: serves until SIGTERM or SIGINT.
int serveTrivial(int threads) {
  HttpLimits limits;
  limits.threads = threads;
  limits.connectionsPerAddress = 4096;  // as the shipped server's in this benchmark
  HttpServer server(limits);
  server.route("GET", "/trivial", [](const HttpRequest&) { return Reply{200, "ok.", false}; });
  std::string error;
  if (!server.bind("127.0.0.1", 0, error)) {
    std::fprintf(stderr, "ship_bench: %s\n", error.c_str());
    return 1;
  }
  // Blocked before any thread starts, so that only the waiter below ever takes them.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::fprintf(stderr, "trivial handler: %d I/O threads\n", server.ioThreads());
  std::printf("listening on http://127.0.0.1:%d\n", server.port());
  std::fflush(stdout);
  std::thread waiter([&] {
    int sig = 0;
    sigwait(&stops, &sig);
    server.stop();
  });
  const bool served = server.serve();
  waiter.join();
  return served ? 0 : 1;
}

// Bare SQLite as the store uses it: WAL, synchronous=FULL, one insert a commit, from
// `connections` threads with a connection each, for `seconds`. Proof: the rows counted after.
Figures bareSqlite(const std::filesystem::path& dir, int connections, int seconds) {
  const auto file = dir / ("bare" + std::to_string(connections) + ".db");
  sqlite3* setup = nullptr;
  sqlite3_open(file.c_str(), &setup);
  sqlite3_exec(setup, "PRAGMA journal_mode=WAL; CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)", nullptr, nullptr,
               nullptr);
  std::vector<std::vector<double>> latencies(static_cast<size_t>(connections));
  std::atomic<long> failed{0};
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  std::vector<std::thread> threads;
  for (int t = 0; t < connections; ++t)
    threads.emplace_back([&, t] {
      sqlite3* db = nullptr;
      sqlite3_open(file.c_str(), &db);
      sqlite3_busy_timeout(db, 10000);
      sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
      sqlite3_stmt* insert = nullptr;
      sqlite3_prepare_v2(db, "INSERT INTO t (v) VALUES (?)", -1, &insert, nullptr);
      while (Clock::now() < until) {
        const auto start = Clock::now();
        sqlite3_bind_text(insert, 1, "a name of sixteen", -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) ++failed;
        sqlite3_reset(insert);
        latencies[static_cast<size_t>(t)].push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      sqlite3_finalize(insert);
      sqlite3_close(db);
    });
  for (auto& th : threads) th.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Figures f;
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(setup, "SELECT count(*) FROM t", -1, &count, nullptr);
  if (sqlite3_step(count) == SQLITE_ROW) f.requests = sqlite3_column_int64(count, 0);
  sqlite3_finalize(count);
  sqlite3_close(setup);
  f.failed = failed + (static_cast<long>(all.size()) - f.requests);  // a row for every insert answered
  if (!all.empty()) {
    double sum = 0;
    for (double v : all) sum += v;
    f.meanUs = sum / static_cast<double>(all.size());
    f.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.worstUs = all.back();
  }
  f.perSecond = static_cast<double>(f.requests) / seconds;
  return f;
}

// pgbench's simple update (-N) on a durable cluster; latencies from its per-transaction log.
Figures pgbench(const PgCluster& cluster, int connections, int seconds) {
  const std::string conn = "-h " + cluster.folder().string() + " -U postgres postgres";
  const auto logDir = cluster.folder() / ("pgbench" + std::to_string(connections));
  std::filesystem::create_directories(logDir);
  const std::string out = capture("cd " + logDir.string() + " && pgbench -n -N -c " + std::to_string(connections) +
                                  " -j " + std::to_string(std::min(connections, 4)) + " -T " + std::to_string(seconds) +
                                  " -l " + conn + " 2>&1");
  Figures f;
  std::smatch m;
  if (std::regex_search(out, m, std::regex(R"(tps = (\S+))"))) f.perSecond = std::atof(m[1].str().c_str());
  if (std::regex_search(out, m, std::regex(R"(number of failed transactions: (\d+))")))
    f.failed = std::atol(m[1].str().c_str());
  std::vector<double> all;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(logDir, ec)) {
    std::ifstream log(entry.path());
    long client, tx;
    double us;
    std::string line;
    while (std::getline(log, line))
      if (std::sscanf(line.c_str(), "%ld %ld %lf", &client, &tx, &us) == 3) all.push_back(us);
  }
  std::sort(all.begin(), all.end());
  f.requests = static_cast<long>(all.size());
  if (!all.empty()) {
    double sum = 0;
    for (double v : all) sum += v;
    f.meanUs = sum / static_cast<double>(all.size());
    f.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    f.worstUs = all.back();
  } else {
    std::fprintf(stderr, "ship_bench: pgbench gave no log:\n%s\n", out.c_str());
  }
  return f;
}

// The shipped server, started as a user starts it; only the limits per address and per account
// are off (every request of a loopback benchmark comes from one address and a few accounts).
struct Shipped {
  std::filesystem::path dir;
  std::unique_ptr<Program> program;
  int ioThreads = 0, storeThreads = 0;

  // `db`: a PostgreSQL URL, or empty for the default SQLite file in `folder`.
  Shipped(const std::filesystem::path& folder, const std::string& binary, const std::string& db = "") : dir(folder) {
    std::ofstream(dir / "policy.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                          "creates_per_hour = 0\nconnections_per_address = 4096\n";
    const std::string log = db.empty() ? "server.log" : "server-pg.log";
    const std::vector<std::string> args{"--port",   "0",
                                        "--db",     db.empty() ? (dir / "skarm-server.db").string() : db,
                                        "--config", (dir / "policy.toml").string()};
    program = binary.empty() ? std::make_unique<Program>(args, dir / log)
                             : std::make_unique<Program>(binary, args, dir / log);
    std::smatch m;
    const std::string text = slurp(dir / log);
    if (std::regex_search(text, m, std::regex(R"(threads: (\d+) I/O, (\d+) store)"))) {
      ioThreads = std::stoi(m[1]);
      storeThreads = std::stoi(m[2]);
    }
  }
};

// The threads the shipped server should have: those of the built-in defaults for its database.
bool checkDefaults(const Shipped& server, const std::string& db) {
  const Policy defaults = Policy::defaults();
  const int io = ioThreadsFor(defaults.httpThreads);
  const int store = storeThreadsFor(defaults.storeThreads, db);
  const bool ok = server.program->port > 0 && server.ioThreads == io && server.storeThreads == store;
  std::printf("shipped server%s: %d I/O threads (default %d), %d store threads (default %d): %s\n",
              isDatabaseUrl(db) ? " on PostgreSQL" : "", server.ioThreads, io, server.storeThreads, store,
              ok ? "the defaults" : "NOT the defaults");
  return ok;
}

std::string usage(const Figures& f) {
  if (f.cpuUsPerRequest < 0) return "";
  char text[64];
  std::snprintf(text, sizeof text, "  %5.1f us CPU %5.2f sw /req", f.cpuUsPerRequest, f.switchesPerRequest);
  return text;
}

void print(const std::string& what, const Figures& f, const std::string& ratio) {
  std::printf("%-36s %9.0f/s  mean %8.0f us  p99 %8.0f us  worst %9.0f us  %7ld done %5ld failed%s  %s\n", what.c_str(),
              f.perSecond, f.meanUs, f.p99Us, f.worstUs, f.requests, f.failed, usage(f).c_str(), ratio.c_str());
}

std::string ratio(double a, double b, const char* of) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2fx %s", b > 0 ? a / b : 0.0, of);
  return text;
}

struct Options {
  int seconds = 3;
  std::vector<int> connections{1, 16, 256, 1024};
  // The pool sizes the best one is searched among (beside the server's own), and the samples of
  // each, taken in turn: the best of several single samples would beat any one pool by noise.
  std::vector<int> pools{1, 2, 3, 4, 6, 8, 12, 16, 24, 32};
  int samples = 3;
  int trivialServer = -1;    // >= 0: be the trivial handler on that many threads
  std::string compare;       // another build of this benchmark: its default trivial handler too
  bool trivialOnly = false;  // only the pool sizes, without the server's own cases
  bool check = false;
  std::string binary;         // empty: this build's skarm-server
  int referenceThreads = -1;  // the trivial reference's pool; -1: the server's
};

std::vector<int> numbers(const std::string& text) {
  std::vector<int> out;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ',')) out.push_back(std::max(1, std::atoi(item.c_str())));
  return out;
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool value = i + 1 < argc;
    if (arg == "--check") o.check = true;
    else if (arg == "--trivial-server" && value) o.trivialServer = std::max(0, std::atoi(argv[++i]));
    else if (arg == "--trivial-only") o.trivialOnly = true;
    else if (arg == "--compare" && value) o.compare = argv[++i];
    else if (arg == "--samples" && value) o.samples = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--pools" && value) o.pools = numbers(argv[++i]);
    else if (arg == "--server" && value) o.binary = argv[++i];
    else if (arg == "--io-threads" && value) o.referenceThreads = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--seconds" && value) o.seconds = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--connections" && value) o.connections = numbers(argv[++i]);
    else {
      return false;
    }
  }
  return true;
}

// The accounts of the logins and the renames, and wrk's scripts for every case. Each rename
// alternates between two names of its account's own, so every request is a real change, and
// the names prove afterwards that they were written.
struct Workload {
  static constexpr int kAccounts = 256;
  std::vector<std::string> tokens;
  std::filesystem::path trivial, slot, login, rename;

  static std::u16string nameOf(int account, int turn) {
    return u"Bench" + fromUtf8(std::to_string(account * 2 + turn));
  }

  // `tag` keeps the scripts of one server's accounts apart from another's.
  Workload(GameClient& client, const std::filesystem::path& dir, const std::string& tag = "") {
    const Settings settings = Settings::defaults();
    for (int i = 0; i < kAccounts; ++i) tokens.push_back(client.create("bench-" + std::to_string(i)));
    UtilsMy utils(settings.keyEncryptStorage);
    std::vector<std::string> logins, renames;
    for (int turn = 0; turn < 2; ++turn)
      for (int i = 0; i < kAccounts; ++i) {
        const std::u16string name = nameOf(i, turn);
        const std::string& token = tokens[static_cast<size_t>(i)];
        const auto checksum = eventChecksumText(fromUtf8(token), u"edit_name", name, settings.EventChecksumFactor);
        renames.push_back(encodeForm({{"Token", token},
                                      {"event", toUtf8(utils.Cipher(u"edit_name"))},
                                      {"value", toUtf8(utils.Cipher(name))},
                                      {"checksum", toUtf8(utils.Cipher(checksum))}}));
      }
    for (const auto& token : tokens)
      logins.push_back(encodeForm({{"anroidID", "bench"},
                                   {"SystemLanguage", "English"},
                                   {"createdVersion", "1.0"},
                                   {"deviceModel", "Bench"},
                                   {"osVersion", "Android 13"},
                                   {"Token", token}}));
    trivial = wrkScript(dir, tag + "trivial", "GET", "/trivial", {});
    slot = wrkScript(dir, tag + "slot", "GET", "/shop/characters_slot1/cost", {});
    login = wrkScript(dir, tag + "login", "POST", "/login", logins);
    rename = wrkScript(dir, tag + "rename", "POST", "/event", renames);
  }

  // Every account holds one of its own two new names.
  int renamed(GameClient& client) const {
    int n = 0;
    for (int i = 0; i < kAccounts; ++i) {
      const std::string body = client.login(tokens[static_cast<size_t>(i)]).body;
      if (body.find("\"" + toUtf8(nameOf(i, 0)) + "\"") != std::string::npos ||
          body.find("\"" + toUtf8(nameOf(i, 1)) + "\"") != std::string::npos)
        ++n;
    }
    return n;
  }
};

// The sample of median rate among several.
Figures median(std::vector<Figures> samples) {
  std::sort(samples.begin(), samples.end(),
            [](const Figures& a, const Figures& b) { return a.perSecond < b.perSecond; });
  return samples[samples.size() / 2];
}

// The trivial handler with the server's pool (`reference`; 0: started with the default, as
// the server is) and with each of `pools`, `samples` times each, taken in turn and each round
// in another order, so that a slow spell of the machine falls on every size alike. Each size
// is judged by its median; the reference's median sample is what the other cases divide by.
// Every size's samples, by size; a size of -1 is the other build's default.
std::vector<std::vector<Figures>> sampleSizes(const Workload& work, const std::filesystem::path& dir, int connections,
                                              const Options& o, const std::vector<int>& sizes) {
  std::vector<std::vector<Figures>> runs(sizes.size());
  for (int round = 0; round < o.samples; ++round)
    for (size_t k = 0; k < sizes.size(); ++k) {
      const size_t at = (k + static_cast<size_t>(round) * 3) % sizes.size();
      Trivial server(dir, std::max(0, sizes[at]), sizes[at] < 0 ? o.compare : "");
      runs[at].push_back(runWrk(server.port(), work.trivial, connections, o.seconds, server.pid()));
    }
  return runs;
}

std::string spreadOf(const std::vector<Figures>& samples) {
  double low = samples[0].perSecond, high = low;
  for (const auto& r : samples) {
    low = std::min(low, r.perSecond);
    high = std::max(high, r.perSecond);
  }
  char spread[64];
  std::snprintf(spread, sizeof spread, " [%.0f-%.0f/s]", low, high);
  return spread;
}

Figures trivialCases(const Workload& work, const std::filesystem::path& dir, int connections, const Options& o,
                     int reference) {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int referenceThreads = reference > 0 ? reference : ioThreadsFor(0);
  std::vector<int> sizes{reference};
  for (const int threads : o.pools)
    if (threads != referenceThreads && threads <= 2 * cores &&
        std::find(sizes.begin(), sizes.end(), threads) == sizes.end())
      sizes.push_back(threads);
  // The other build's default comes last, under the size -1.
  if (!o.compare.empty()) sizes.push_back(-1);
  auto runs = sampleSizes(work, dir, connections, o, sizes);
  std::vector<Figures> compared;
  if (!o.compare.empty()) {
    compared = runs.back();
    runs.pop_back();
    sizes.pop_back();
  }
  const Figures ref = median(runs[0]);
  double best = ref.perSecond;
  int bestThreads = referenceThreads;
  for (size_t at = 0; at < sizes.size(); ++at) {
    const Figures f = median(runs[at]);
    const std::string spread = spreadOf(runs[at]);
    const int threads = at == 0 ? referenceThreads : sizes[at];
    print("trivial, " + std::to_string(threads) + " threads" + (at == 0 ? " (the server's)" : ""), f,
          (at == 0 ? std::string("reference") : ratio(f.perSecond, ref.perSecond, "the server's")) + spread);
    if (f.perSecond > best) {
      best = f.perSecond;
      bestThreads = threads;
    }
  }
  std::printf("%-36s %s (best: %d threads; medians of %d samples)\n", "server's pool against the best",
              ratio(ref.perSecond, best, "").c_str(), bestThreads, o.samples);
  if (!compared.empty()) {
    // Sample by sample, each against this build's default of the same round.
    std::vector<double> ratios;
    for (size_t i = 0; i < compared.size(); ++i) ratios.push_back(runs[0][i].perSecond / compared[i].perSecond);
    std::sort(ratios.begin(), ratios.end());
    const Figures f = median(compared);
    char spread[96];
    std::snprintf(spread, sizeof spread, "this build's default %.2fx it (round by round %.2f-%.2f)",
                  ref.perSecond / f.perSecond, ratios.front(), ratios.back());
    print("trivial, the other build's default", f, spread);
  }
  return ref;
}

// The shipped server on PostgreSQL, with its accounts.
struct OnPostgres {
  const Workload& work;
  int port;
  pid_t pid;
};

// The shipped server started on the cluster, with accounts of its own; nothing (and why, on
// stderr) when it would not start.
struct ShippedOnPostgres {
  std::unique_ptr<Shipped> server;
  std::unique_ptr<GameClient> client;
  std::unique_ptr<Workload> work;
  std::optional<OnPostgres> on;

  void start(const PgCluster& cluster, const std::filesystem::path& dir, const std::string& binary) {
    std::string error;
    if (!cluster.sql("CREATE SCHEMA ship", error)) {
      std::fprintf(stderr, "ship_bench: %s\n", error.c_str());
      return;
    }
    server = std::make_unique<Shipped>(dir, binary, cluster.url("ship"));
    if (server->program->port <= 0) {
      std::fprintf(stderr, "ship_bench: the server did not start on PostgreSQL:\n%s\n",
                   slurp(dir / "server-pg.log").c_str());
      return;
    }
    checkDefaults(*server, cluster.url("ship"));
    client = std::make_unique<GameClient>(server->program->port, Settings::defaults());
    work = std::make_unique<Workload>(*client, dir, "pg-");
    on.emplace(OnPostgres{*work, server->program->port, server->program->pid()});
  }
};

// One connection count: every case; the renames answered.
long measure(const Workload& work, const Shipped& server, const PgCluster* cluster, const OnPostgres* onPg,
             const std::filesystem::path& dir, int connections, const Options& o, int reference) {
  std::printf("\n--- %d connections ---\n", connections);
  const Figures trivial = trivialCases(work, dir, connections, o, reference);
  if (o.trivialOnly) return 0;
  const int seconds = o.seconds;
  const int port = server.program->port;
  const pid_t pid = server.program->pid();
  const Figures slot = runWrk(port, work.slot, connections, seconds, pid);
  print("skarm-server slot price (no db)", slot, ratio(slot.perSecond, trivial.perSecond, "trivial"));
  const Figures login = runWrk(port, work.login, connections, seconds, pid);
  print("skarm-server /login (read)", login, ratio(login.perSecond, trivial.perSecond, "trivial"));
  const Figures rename = runWrk(port, work.rename, connections, seconds, pid);
  const Figures bare = bareSqlite(dir, connections, seconds);
  print("bare SQLite insert (WAL, FULL)", bare, ratio(bare.perSecond, trivial.perSecond, "trivial"));
  Figures pg;
  if (cluster) {
    // The cluster takes 400 connections.
    pg = pgbench(*cluster, std::min(connections, 256), seconds);
    print("pgbench simple-update" + std::string(connections > 256 ? " (256 clients)" : ""), pg,
          ratio(pg.perSecond, trivial.perSecond, "trivial"));
  }
  print(
      "skarm-server /event edit_name (durable)", rename,
      ratio(rename.perSecond, bare.perSecond, "bare SQLite") + ", " + ratio(rename.perSecond, pg.perSecond, "pgbench"));
  long answered = rename.requests - rename.failed;
  if (onPg) {
    const Figures pgLogin = runWrk(onPg->port, onPg->work.login, connections, seconds, onPg->pid);
    print("on PostgreSQL: /login (read)", pgLogin, ratio(pgLogin.perSecond, trivial.perSecond, "trivial"));
    const Figures pgRename = runWrk(onPg->port, onPg->work.rename, connections, seconds, onPg->pid);
    print("on PostgreSQL: /event edit_name", pgRename, ratio(pgRename.perSecond, pg.perSecond, "pgbench"));
    answered += pgRename.requests - pgRename.failed;
  }
  return answered;
}

// The trivial reference, started as the benchmark starts it, runs on the server's I/O pool
// (or on the one it was told to use).
bool checkReference(const std::filesystem::path& dir, const Shipped& server, const Options& o, int reference) {
  const Trivial trivial(dir, reference);
  const bool same = trivial.port() > 0 && (o.referenceThreads > 0 || trivial.threads() == server.ioThreads);
  std::printf("trivial handler: %d I/O threads%s\n", trivial.threads(),
              o.referenceThreads > 0 ? " (as told)"
              : same                 ? " (the server's)"
                                     : " (NOT the server's)");
  return same;
}

int run(const Options& o) {
  const auto dir = freshTempDir("ship_bench");
  Shipped server(dir, o.binary);
  bool defaults = checkDefaults(server, (dir / "skarm-server.db").string());
  if (!o.binary.empty()) std::printf("measuring %s as it is\n", o.binary.c_str());
  // The reference is started as the server is, with the default pool, unless told otherwise
  // (another build's server, whose default may differ from this build's).
  const int reference = std::max(0, o.referenceThreads);
  defaults = checkReference(dir, server, o, reference) && defaults;
  if (o.check || (!defaults && o.binary.empty())) {
    server.program->stop(SIGTERM);
    std::filesystem::remove_all(dir);
    return defaults ? 0 : 1;
  }
  std::printf(
      "machine: %u cores; every figure is a ratio to a reference of this run (a shared machine's rates "
      "wander)\n",
      std::thread::hardware_concurrency());
  GameClient client(server.program->port, Settings::defaults());
  const Workload work(client, dir);
  if (o.trivialOnly) {
    for (const int connections : o.connections) measure(work, server, nullptr, nullptr, dir, connections, o, reference);
    server.program->stop(SIGTERM);
    std::filesystem::remove_all(dir);
    return 0;
  }
  std::string why;
  auto cluster = PgCluster::start(true, why);
  if (cluster) {
    const std::string init = capture("pgbench -i -q -s 4 -h " + cluster->folder().string() +
                                     " -U postgres postgres 2>&1");
    if (init.find("done") == std::string::npos) std::fprintf(stderr, "ship_bench: pgbench -i:\n%s\n", init.c_str());
  } else {
    std::printf("no PostgreSQL here (%s): pgbench skipped\n", why.c_str());
  }
  // The same server program on the cluster, in a database of its own beside pgbench's tables.
  ShippedOnPostgres onCluster;
  if (cluster) onCluster.start(*cluster, dir, o.binary);
  const OnPostgres* onPg = onCluster.work ? &*onCluster.on : nullptr;
  long renames = 0;
  for (const int connections : o.connections)
    renames += measure(work, server, cluster.get(), onPg, dir, connections, o, reference);
  const int renamed = work.renamed(client);
  const int pgRenamed = onCluster.work ? onCluster.work->renamed(*onCluster.client) : 0;
  std::printf("\nproof: %ld renames answered; %d of %d accounts hold one of their own new names", renames, renamed,
              Workload::kAccounts);
  if (onPg) std::printf(", on PostgreSQL %d of %d", pgRenamed, Workload::kAccounts);
  std::printf("\n");
  server.program->stop(SIGTERM);
  if (onCluster.server) onCluster.server->program->stop(SIGTERM);
  cluster.reset();
  std::filesystem::remove_all(dir);
  return renamed == Workload::kAccounts && (!onPg || pgRenamed == Workload::kAccounts) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // A line as soon as it is printed, also into a file or a pipe: a run takes minutes, and
  // whoever watches it should see each case as it ends.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: ship_bench [--seconds S] [--connections 1,16,256,1024] [--samples N] [--pools 1,2,4,8] "
                 "[--trivial-only] [--compare OTHER-SHIP-BENCH] [--check] [--server BINARY --io-threads N]\n");
    return 2;
  }
  try {
    return o.trivialServer >= 0 ? serveTrivial(o.trivialServer) : run(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ship_bench: %s\n", e.what());
    return 1;
  }
}
