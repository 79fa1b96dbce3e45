// The console's searches among a million accounts, on SQLite and on PostgreSQL: the real
// skarm-server program with its defaults, an operator signed in over HTTP, and each search
// timed next to a trivial console request of the same run (the session's own answer, which
// passes the same sign-in checks and pool but reads no database), so the figures read as
// ratios. The accounts go in with one bulk insert each, not a million "/create" calls.
//
//   console_bench [--accounts N] [--requests N] [--store sqlite|postgres|both]
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/utils_my.h"
#include "platform/text/utf.h"
#include "server/console/operators.h"
#include "server/store_open.h"
#include "tests/server/pg_cluster.h"
#include "tests/server/server_program.h"

using namespace skarm;
using namespace skarm::server;
using namespace skarm::server::testing;
using Steady = std::chrono::steady_clock;

namespace {

// Used twice in benchStore: to register the operator and to sign in as that operator. The sign-in
// body is JSON glued together without escaping, so the value must hold no quote or backslash.
constexpr const char* kPassword = "bench-password-1";

// Names are "P" and eight hex digits spread over the ids, so a three-character prefix finds
// a few hundred accounts among a million, as a real search for the start of a name would;
// every 500th account shares a device id with its neighbours.
const char* kSqliteFill = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)
INSERT INTO accounts (id, token_hash, trophies, coins, gems, name, icon, created_at, device_id, system_language,
                      created_version, device_model, os_version)
SELECT i, printf('%064d', i), i % 3000, 100 + i % 977, 10, printf('P%08x', (i * 2654435761) % 4294967296), 'Varla',
       1800000000 + i, printf('device-%d', i / 500), 'English', '1.0', 'Bench Phone', 'Android 13' FROM n;
INSERT INTO account_characters (account_id, flag_key) SELECT id, 'Varla' FROM accounts;
)sql";

// The same rows as kSqliteFill, so both stores answer the same searches; the name formula must
// stay in step there, here and in nameOf. ACCOUNTS is a marker that fill replaces with the number.
// The bigint cast is needed because the multiplier alone exceeds a 32-bit integer. Explicit ids
// don't advance the id sequence, hence the setval.
const char* kPostgresFill = R"sql(
INSERT INTO accounts (id, token_hash, trophies, coins, gems, name, icon, created_at, device_id, system_language,
                      created_version, device_model, os_version)
SELECT i, lpad(i::text, 64, '0'), i % 3000, 100 + i % 977, 10,
       convert_to('P' || lpad(to_hex(((i::bigint * 2654435761) % 4294967296)), 8, '0'), 'UTF8'), convert_to('Varla', 'UTF8'),
       1800000000 + i, convert_to('device-' || (i / 500), 'UTF8'), convert_to('English', 'UTF8'),
       convert_to('1.0', 'UTF8'), convert_to('Bench Phone', 'UTF8'), convert_to('Android 13', 'UTF8')
FROM generate_series(1, ACCOUNTS) AS i;
INSERT INTO account_characters (account_id, flag_key) SELECT id, convert_to('Varla', 'UTF8') FROM accounts;
SELECT setval(pg_get_serial_sequence('accounts', 'id'), ACCOUNTS);
ANALYZE accounts;
ANALYZE account_characters;
)sql";

// Times are in microseconds. A request counted in failed still has its time in the other three
// figures.
struct Timing {
  double meanUs = 0, p99Us = 0, worstUs = 0;
  int failed = 0;
};

// Sends the paths one after another on a single client, so this measures latency, not throughput.
// The clock stops before check runs, so searching the body costs nothing in the figures. check
// also gets the index of the request, which lets it look up what that request asked for. paths
// must not be empty, since the last sorted time is read.
Timing timeRequests(httplib::Client& http, const httplib::Headers& headers, const std::vector<std::string>& paths,
                    const std::function<bool(const std::string&, size_t)>& check) {
  std::vector<double> us;
  Timing t;
  for (size_t i = 0; i < paths.size(); ++i) {
    const auto start = Steady::now();
    auto r = http.Get(paths[i].c_str(), headers);
    us.push_back(std::chrono::duration<double, std::micro>(Steady::now() - start).count());
    if (!r || r->status != 200 || !check(r->body, i)) ++t.failed;
  }
  std::sort(us.begin(), us.end());
  for (double v : us) t.meanUs += v / static_cast<double>(us.size());
  // With 2000 sorted times the index is 2000 * 99 / 100 = 1980, leaving 19 slower ones; with 100
  // it is 99, the same element as the worst.
  t.p99Us = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  t.worstUs = us.back();
  return t;
}

// The server is started with admin port 0 and so picks its own; the log line is where the number
// can be read. Gives 0 when the line is not there, which benchStore takes as a failed start.
int adminPortOf(const std::filesystem::path& log) {
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::smatch m;
  return std::regex_search(text, m, std::regex("admin on http://127\\.0\\.0\\.1:([0-9]+) ")) ? std::stoi(m[1]) : 0;
}

// Fills an empty database: a null cluster means db is an SQLite file path, otherwise it is a
// PostgreSQL address that names its schema.
bool fill(const std::string& db, int accounts, PgCluster* cluster, std::string& error) {
  {
    // The program's own migration makes the schema, indexes included, before the fill.
    auto store = openAccountStore(db, 2, error);
    if (!store) return false;
  }
  if (cluster) {
    // The marker is 14 characters long, with %3D as the encoded equals sign. Everything after it
    // is taken as the schema name, so it has to be the last thing in the address.
    const std::string schema = db.substr(db.rfind("search_path%3D") + 14);
    std::string sql = kPostgresFill;
    // Replaces each marker in turn; the search is case-sensitive, so the table name accounts
    // stays. It ends because the digits put in never contain the marker.
    for (size_t at = sql.find("ACCOUNTS"); at != std::string::npos; at = sql.find("ACCOUNTS"))
      sql.replace(at, 8, std::to_string(accounts));
    return cluster->sql("SET search_path = " + schema + "; " + sql, error);
  }
  sqlite3* handle = nullptr;
  if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) return false;
  // Both inserts share one transaction, so there is a single commit instead of one for each
  // statement.
  bool ok = sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
  const char* rest = kSqliteFill;
  while (ok && *rest) {
    sqlite3_stmt* stmt = nullptr;
    // Prepares one statement and moves rest past it. After the last one only a newline remains,
    // which gives SQLITE_OK with a null statement, and the loop ends with ok still true.
    ok = sqlite3_prepare_v2(handle, rest, -1, &stmt, &rest) == SQLITE_OK;
    if (!ok || !stmt) break;
    // Only the accounts insert has the ?1 parameter; the second statement takes its ids from that
    // table.
    if (sqlite3_bind_parameter_count(stmt) > 0) sqlite3_bind_int(stmt, 1, accounts);
    ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_finalize(stmt);
  }
  ok = ok && sqlite3_exec(handle, "COMMIT; ANALYZE", nullptr, nullptr, nullptr) == SQLITE_OK;
  // The message belongs to the handle, so it is copied before the close.
  if (!ok) error = sqlite3_errmsg(handle);
  sqlite3_close(handle);
  return ok;
}

void report(const char* what, const Timing& t, const Timing& reference) {
  std::printf("  %-22s mean %8.0f us (x%5.2f)  p99 %8.0f us (x%5.2f)  worst %8.0f us  failed %d\n", what, t.meanUs,
              t.meanUs / reference.meanUs, t.p99Us, t.p99Us / reference.p99Us, t.worstUs, t.failed);
}

// The order matters: the rows and the operators file are in place before the server starts, and
// the sign-in cookie is needed by every timed request.
bool benchStore(const std::string& label, const std::string& db, PgCluster* cluster, int accounts, int requests,
                const std::filesystem::path& dir) {
  std::printf("%s, %d accounts\n", label.c_str(), accounts);
  std::string error;
  const auto fillStart = Steady::now();
  if (!fill(db, accounts, cluster, error)) {
    std::printf("  fill failed: %s\n", error.c_str());
    return false;
  }
  std::printf("  bulk insert            %.1f s\n", std::chrono::duration<double>(Steady::now() - fillStart).count());

  const std::string operators = (dir / "operators").string();
  if (!console::putOperator(operators, "bench", console::Role::Viewer, kPassword, error)) {
    std::printf("  %s\n", error.c_str());
    return false;
  }
  const auto log = dir / (label + ".log");
  Program server({"--port", "0", "--admin-port", "0", "--db", db, "--operators", operators}, log);
  const int admin = adminPortOf(log);
  if (server.port == 0 || admin == 0) {
    std::printf("  the server did not start; see %s\n", log.string().c_str());
    return false;
  }
  httplib::Client http("127.0.0.1", admin);
  http.set_read_timeout(10, 0);
  auto signedIn = http.Post("/console/api/session",
                            "{\"name\":\"bench\",\"password\":\"" + std::string(kPassword) + "\"}", "application/json");
  if (!signedIn || signedIn->status != 200) {
    std::printf("  sign-in failed\n");
    return false;
  }
  // Only the name=value part before the first semicolon goes back to the server; the rest are
  // attributes meant for the client.
  const std::string cookie = signedIn->get_header_value("Set-Cookie");
  const httplib::Headers headers = {{"Cookie", cookie.substr(0, cookie.find(';'))}};

  // The same spread of ids for every kind, drawn once; each answer must hold the account
  // looked for, which proves the search ran and found it.
  std::vector<int32_t> ids;
  // Ids fall in 1..accounts. With a million accounts, i = 0 gives 1 and i = 1 gives 829348951 %
  // 1000000 + 1 = 348952. The product outgrows 32 bits from i = 3 on, hence the 64-bit step.
  for (int i = 0; i < requests; ++i)
    ids.push_back(static_cast<int32_t>(1 + (static_cast<int64_t>(i) * 7919 * 104729) % accounts));
  // Recomputes the name the fill gave this id: 1 becomes P9e3779b1.
  auto nameOf = [](int32_t id) {
    char name[16];
    std::snprintf(name, sizeof name, "P%08llx",
                  static_cast<unsigned long long>((static_cast<uint64_t>(id) * 2654435761ull) % 4294967296ull));
    return std::string(name);
  };
  // Parallel lists: entry i of each concerns ids[i], which the checks below rely on.
  std::vector<std::string> trivial, byId, byTag, byPrefix, page;
  for (int32_t id : ids) {
    trivial.push_back("/console/api/session");
    byId.push_back("/console/api/players?by=id&q=" + std::to_string(id));
    std::string tag = toUtf8(UtilsMy::IdToTag(id));
    // The tag's first character is replaced by %23, an encoded #, because a bare # would start a
    // URL fragment.
    byTag.push_back("/console/api/players?q=%23" + tag.substr(1));
    // P and three hex digits make 4096 prefixes, so about 244 accounts share one among a million.
    byPrefix.push_back("/console/api/players?by=name&q=" + nameOf(id).substr(0, 4));
    page.push_back("/console/api/players/" + std::to_string(id));
  }
  // The closing comma keeps id 12 from matching 123.
  auto holdsId = [&](const std::string& body, size_t i) {
    return body.find("\"id\":" + std::to_string(ids[i]) + ",") != std::string::npos;
  };
  // Many accounts share the prefix, so a name that starts with it is accepted in place of the
  // exact id.
  auto holdsPrefix = [&](const std::string& body, size_t i) {
    return body.find("\"name\":\"" + nameOf(ids[i]).substr(0, 4)) != std::string::npos;
  };
  // One round unmeasured, so both sides start with warm caches and connections.
  timeRequests(http, headers, std::vector<std::string>(trivial.begin(), trivial.begin() + requests / 10),
               [](const std::string&, size_t) { return true; });
  const Timing reference = timeRequests(http, headers, trivial, [](const std::string& body, size_t) {
    return body.find("\"csrf\"") != std::string::npos;
  });
  report("trivial (session)", reference, reference);
  report("search by id", timeRequests(http, headers, byId, holdsId), reference);
  report("search by tag", timeRequests(http, headers, byTag, holdsId), reference);
  report("search by name prefix", timeRequests(http, headers, byPrefix, holdsPrefix), reference);
  report("player's page", timeRequests(http, headers, page, holdsId), reference);
  server.stop(SIGTERM);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int accounts = 1'000'000, requests = 2000;
  std::string which = "both";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--accounts")) accounts = std::max(1000, std::atoi(argv[i + 1]));
    // The floor of 100 also keeps the warm-up round, a tenth of the requests, from being empty.
    if (!std::strcmp(argv[i], "--requests")) requests = std::max(100, std::atoi(argv[i + 1]));
    if (!std::strcmp(argv[i], "--store")) which = argv[i + 1];
  }
  const auto dir = std::filesystem::temp_directory_path() / ("skarm-console-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  bool ok = true;
  if (which != "postgres")
    ok = benchStore("sqlite", (dir / "bench.db").string(), nullptr, accounts, requests, dir) && ok;
  if (which != "sqlite") {
    std::string why;
    auto cluster = PgCluster::start(true, why);
    if (!cluster) {
      std::printf("postgresql: skipped (%s)\n", why.c_str());
    } else {
      // The call stands before && ok so that this store is still measured when the first one
      // failed.
      ok = benchStore("postgresql", cluster->freshDatabase(), cluster.get(), accounts, requests, dir) && ok;
    }
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
