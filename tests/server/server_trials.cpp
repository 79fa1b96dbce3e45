// Fault trials of the real server: N times, write traffic from several devices, SIGKILL at a
// random moment, restart on the same database, and check that every change that was
// answered is there and that the database's own checks are clean. On SQLite and, where it
// is installed, on PostgreSQL.
//
//   server_trials [--trials N]
#include <signal.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <thread>

#include "pg_cluster.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server_fixture.h"
#include "server_program.h"

using namespace skarm;
using namespace skarm::server;
using namespace skarm::server::testing;

namespace {

struct Outcome {
  int trials = 0;
  long answered = 0;
  int losses = 0;
  int integrityFailures = 0;
  double seconds = 0;
};

std::string sqliteIntegrity(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

// Whether a login reply holds trial t's last answered name (or the next one, committed just
// before the kill and never answered; or none of this trial when nothing was answered).
bool holdsAnswered(const std::string& body, int t, int answered) {
  const std::string prefix = "\"name\":\"t" + std::to_string(t) + "n";
  if (answered == 0 && body.find(prefix) == std::string::npos) return true;
  return body.find(prefix + std::to_string(answered) + "\"") != std::string::npos ||
         body.find(prefix + std::to_string(answered + 1) + "\"") != std::string::npos;
}

Outcome trials(const std::string& db, int n, const std::filesystem::path& dir,
               const std::function<std::string()>& integrity) {
  const Settings settings = testSettings();
  std::ofstream(dir / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(settings.keyEncryptStorage)
                                       << "\"\nEventChecksumFactor = " << settings.EventChecksumFactor << "\n";
  std::ofstream(dir / "open.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                      "creates_per_hour = 0\nhttp_threads = 8\n";
  const std::vector<std::string> args{"--port",     "0",
                                      "--db",       db,
                                      "--settings", (dir / "settings.toml").string(),
                                      "--config",   (dir / "open.toml").string()};
  std::mt19937 random(12345);
  Outcome out;
  const auto start = std::chrono::steady_clock::now();
  constexpr int kDevices = 6;
  std::vector<std::string> tokens;
  {
    Program server(args, dir / "server.log");
    GameClient client(server.port, settings);
    for (int d = 0; d < kDevices; ++d) tokens.push_back(client.create("trial-" + std::to_string(d)));
  }
  for (int t = 0; t < n; ++t) {
    auto server = std::make_unique<Program>(args, dir / "server.log");
    if (server->port == 0) {
      std::fprintf(stderr, "trial %d: the server did not start\n", t);
      ++out.losses;
      break;
    }
    std::vector<int> acknowledged(kDevices, 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> devices;
    for (int d = 0; d < kDevices; ++d)
      devices.emplace_back([&, d] {
        GameClient client(server->port, settings);
        for (int i = 1; !stop; ++i) {
          const std::u16string name = u"t" + formatInt(t) + u"n" + formatInt(i);
          if (client.event(tokens[d], u"edit_name", name).body != "ok.") break;
          acknowledged[d] = i;
        }
      });
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + random() % 250));
    server->stop(SIGKILL);
    stop = true;
    for (auto& th : devices) th.join();
    server.reset();
    const std::string check = integrity();
    if (check != "ok") {
      std::fprintf(stderr, "trial %d: database check: %s\n", t, check.c_str());
      ++out.integrityFailures;
    }
    // Restarted on the same database, every device holds its last answered name (or the
    // next one, committed just before the kill and never answered).
    Program again(args, dir / "server.log");
    GameClient client(again.port, settings);
    for (int d = 0; d < kDevices; ++d) {
      out.answered += acknowledged[d];
      if (!holdsAnswered(client.login(tokens[d]).body, t, acknowledged[d])) {
        std::fprintf(stderr, "trial %d: device %d answered n%d but lost it\n", t, d, acknowledged[d]);
        ++out.losses;
      }
    }
    ++out.trials;
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return out;
}

void print(const char* store, const Outcome& o) {
  std::printf("%-10s trials %d, answered changes %ld, losses %d, failed database checks %d, %.1f s\n", store, o.trials,
              o.answered, o.losses, o.integrityFailures, o.seconds);
}

}  // namespace

int main(int argc, char** argv) {
  int n = 10;
  for (int i = 1; i + 1 < argc; i += 2)
    if (!std::strcmp(argv[i], "--trials")) n = std::max(1, std::atoi(argv[i + 1]));
  const auto dir = freshTempDir("trials");
  const std::string sqlitePath = (dir / "trials.db").string();
  const Outcome sqlite = trials(sqlitePath, n, dir, [&] { return sqliteIntegrity(sqlitePath); });
  print("sqlite", sqlite);
  bool bad = sqlite.losses || sqlite.integrityFailures || sqlite.trials != n;

  std::string why;
  auto cluster = PgCluster::start(true, why);
  if (!cluster) {
    std::printf("postgresql skipped: %s\n", why.c_str());
  } else {
    const std::string url = cluster->freshDatabase();
    const std::string schema = url.substr(url.find("%3D") + 3);
    // PostgreSQL's own check: every index of the store's tables is a valid B-tree whose
    // entries match the table (amcheck, shipped with the server).
    auto check = [&] {
      std::string error;
      const std::string sql =
          "CREATE EXTENSION IF NOT EXISTS amcheck; SELECT bt_index_parent_check(c.oid, true) "
          "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
          "WHERE c.relkind = 'i' AND n.nspname = '" +
          schema + "'";
      return cluster->sql(sql, error) ? std::string("ok") : error;
    };
    const Outcome pg = trials(url, n, dir, check);
    print("postgresql", pg);
    bad = bad || pg.losses || pg.integrityFailures || pg.trials != n;
  }
  std::filesystem::remove_all(dir);
  return bad ? 1 : 0;
}
