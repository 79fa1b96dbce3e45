// The operator's view of the real program: the health check, the metrics on their own
// loopback address, one log line per request without tokens; and the answers when the
// database goes away under a running server and comes back.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <regex>

#include "pg_cluster.h"
#include "platform/text/utf.h"
#include "server_fixture.h"
#include "server_program.h"

namespace skarm::server::testing {
namespace {

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The admin port the program logged ("admin on http://127.0.0.1:PORT ..."), or 0.
int adminPort(const std::filesystem::path& log) {
  std::smatch m;
  const std::string text = slurp(log);
  return std::regex_search(text, m, std::regex("admin on http://127\\.0\\.0\\.1:([0-9]+) ")) ? std::stoi(m[1]) : 0;
}

Sent get(int port, const std::string& path) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(10, 0);
  auto res = c.Get(path.c_str());
  return res ? Sent{res->body, res->status} : Sent{};
}

// A counter's value in the admin port's metrics, or -1 when it is not there.
long long metric(int adminPort, const std::string& name) {
  std::smatch m;
  const std::string text = get(adminPort, "/metrics").body;
  return std::regex_search(text, m, std::regex("\n" + name + " ([0-9]+)\n")) ? std::stoll(m[1]) : -1;
}

class ServerOperations : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTempDir("operations");
    std::ofstream(dir_ / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(settings_.keyEncryptStorage)
                                          << "\"\nEventChecksumFactor = " << settings_.EventChecksumFactor << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<Program> launch(const std::string& db) {
    auto p = std::make_unique<Program>(std::vector<std::string>{"--port", "0", "--admin-port", "0", "--db", db,
                                                                "--settings", (dir_ / "settings.toml").string()},
                                       dir_ / "server.log");
    EXPECT_GT(p->port, 0) << p->firstLine << slurp(dir_ / "server.log");
    return p;
  }

  std::filesystem::path dir_;
  Settings settings_ = testSettings();
};

TEST_F(ServerOperations, HealthMetricsAndOneLogLinePerRequest) {
  std::string why;
  const std::string db = freshDatabase(dir_, why);
  if (db.empty()) GTEST_SKIP() << why;
  auto server = launch(db);
  const int admin = adminPort(dir_ / "server.log");
  ASSERT_GT(admin, 0) << slurp(dir_ / "server.log");

  EXPECT_EQ(get(server->port, "/healthz").body, "ok.");
  EXPECT_EQ(get(admin, "/healthz").status, 200);
  // The metrics are the operator's: not on the players' address.
  EXPECT_EQ(get(server->port, "/metrics").status, 404);

  GameClient client(server->port, settings_);
  const std::string token = client.create();
  EXPECT_EQ(client.login(token).status, 200);
  EXPECT_EQ(client.event(token, u"edit_name", u"Watched").body, "ok.");
  EXPECT_EQ(client.get("/no/such/path").status, 404);

  const std::string metrics = get(admin, "/metrics").body;
  for (const char* expected : {
           "skarm_requests_total{endpoint=\"/create\",status=\"200\"} 1\n",
           "skarm_requests_total{endpoint=\"/event\",status=\"200\"} 1\n",
           "skarm_requests_total{endpoint=\"other\",status=\"4xx\"} 1\n",
           "skarm_request_duration_seconds_bucket{endpoint=\"/login\",le=\"+Inf\"} 1\n",
           "skarm_request_duration_seconds_count{endpoint=\"/login\"} 1\n",
           "# TYPE skarm_request_duration_seconds histogram\n",
           "skarm_store_errors_total 0\n",
           "skarm_rate_limit_refusals_total{limit=\"address\"} 0\n",
       })
    EXPECT_NE(metrics.find(expected), std::string::npos) << expected << " in\n" << metrics;
  EXPECT_NE(metrics.find("skarm_store_commits_total "), std::string::npos);
  EXPECT_EQ(metrics.find("/no/such/path"), std::string::npos) << "outside paths must not make series";

  EXPECT_EQ(server->stop(SIGTERM), 0);
  const std::string log = slurp(dir_ / "server.log");
  EXPECT_TRUE(
      std::regex_search(log, std::regex("request endpoint=/login status=200 ms=[0-9.]+ client=127\\.0\\.0\\.1")))
      << log;
  EXPECT_NE(log.find("request endpoint=/event status=200"), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
}

// A database that cannot be reached for a while, and then can again.
struct Outage {
  std::string name;
  std::function<std::string(const std::filesystem::path& dir, std::string& why)> open;  // the --db
  std::function<bool()> begin, end;
};

// While the database is away every answer says "try again" (never "unknown token", never a
// change made), the health check says so, and afterwards the same token logs in again: the
// game shows its no-connection state for "try later." and keeps its token.
TEST_F(ServerOperations, ADatabaseThatGoesAwayIsAnsweredTryAgainAndComesBack) {
  if (onPostgres()) GTEST_SKIP() << "both stores are tried in the other pass; this one starts its own PostgreSQL";
  std::unique_ptr<PgCluster> cluster;
  std::filesystem::path folder;
  const std::vector<Outage> outages = {
      // The database's folder goes away (a volume unmounted under the server) and comes back.
      {"sqlite",
       [&](const std::filesystem::path& dir, std::string&) {
         folder = dir / "db";
         std::filesystem::create_directories(folder);
         return (folder / "accounts.db").string();
       },
       [&] {
         std::filesystem::rename(folder, folder.string() + ".away");
         return true;
       },
       [&] {
         std::filesystem::rename(folder.string() + ".away", folder);
         return true;
       }},
      // The database server stops, cutting every connection, and is started again.
      {"postgres",
       [&](const std::filesystem::path&, std::string& why) {
         cluster = PgCluster::start(false, why);
         return cluster ? cluster->freshDatabase() : std::string();
       },
       [&] { return cluster->halt(); }, [&] { return cluster->resume(); }},
  };
  for (const auto& outage : outages) {
    SCOPED_TRACE(outage.name);
    std::string why;
    const std::string db = outage.open(dir_, why);
    if (db.empty()) {
      std::cout << "skipping " << outage.name << ": " << why << "\n";
      continue;
    }
    std::filesystem::remove(dir_ / "server.log");
    auto server = launch(db);
    const int admin = adminPort(dir_ / "server.log");
    GameClient client(server->port, settings_);
    const std::string token = client.create();
    ASSERT_EQ(token.size(), 30u);

    ASSERT_TRUE(outage.begin());
    const size_t logBeforeOutage = slurp(dir_ / "server.log").size();
    EXPECT_EQ(get(server->port, "/healthz").status, 503);
    EXPECT_EQ(get(admin, "/healthz").body, "database unavailable.");
    const long long errorsBeforeLogin = metric(admin, "skarm_store_errors_total");
    ASSERT_GE(errorsBeforeLogin, 0);
    const Sent login = client.login(token);
    EXPECT_EQ(login.status, 503);
    EXPECT_EQ(login.body, "try later.");
    EXPECT_GT(metric(admin, "skarm_store_errors_total"), errorsBeforeLogin) << "the failed login counts as an error";
    const Sent rename = client.event(token, u"edit_name", u"Lost");
    EXPECT_EQ(rename.status, 503);
    EXPECT_EQ(rename.body, "try later.");
    const std::string box = client.event(token, u"open_box_free", u"box").body;
    EXPECT_EQ(box.rfind("{\"code\":3,", 0), 0u) << box;
    EXPECT_NE(box.find("\"Reason\":\"The server could not do that just now. Please try again.\""), std::string::npos)
        << box;
    EXPECT_EQ(client.promo("WELCOME", token).body, "no.");
    // Every player keeps asking while the database is away; the log sums that up instead of
    // writing the same errors for each request (within the address's burst of 60).
    for (int i = 0; i < 15; ++i) {
      EXPECT_EQ(client.login(token).status, 503);
      EXPECT_EQ(client.event(token, u"add_trophies", u"-6").status, 503);
      EXPECT_EQ(get(server->port, "/healthz").status, 503);
    }
    const std::string outageLog = slurp(dir_ / "server.log").substr(logBeforeOutage);
    EXPECT_LT(std::count(outageLog.begin(), outageLog.end(), '\n'), 30) << outageLog;

    ASSERT_TRUE(outage.end());
    EXPECT_EQ(get(server->port, "/healthz").status, 200) << slurp(dir_ / "server.log");
    const Sent again = client.login(token);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body.rfind('{', 0), 0u) << again.body;
    EXPECT_NE(again.body.find("\"name\":\"null\""), std::string::npos) << "the refused rename must not be there";
    EXPECT_EQ(client.promo("WELCOME", token).body, "100");
    EXPECT_EQ(server->stop(SIGTERM), 0);
    const std::string log = slurp(dir_ / "server.log");
    EXPECT_NE(log.find("refused /login from 127.0.0.1: the database could not be reached"), std::string::npos) << log;
    EXPECT_EQ(log.find("unknown token"), std::string::npos) << log;
    EXPECT_NE(log.find("request endpoint=/login status=503 client=127.0.0.1 (and "), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace skarm::server::testing
