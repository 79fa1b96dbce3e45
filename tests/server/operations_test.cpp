// The operator's view of the real program: the health check, the metrics on their own
// loopback address, one log line per request without tokens; and the answers when the
// database goes away under a running server.
#include <signal.h>

#include <fstream>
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

TEST_F(ServerOperations, ADatabaseThatGoesAwayIsReportedAndChangesAreRefused) {
  std::string why;
  auto cluster = PgCluster::start(false, why);
  if (!cluster) GTEST_SKIP() << why;
  auto server = launch(cluster->freshDatabase());
  const int admin = adminPort(dir_ / "server.log");
  GameClient client(server->port, settings_);
  const std::string token = client.create();
  ASSERT_EQ(token.size(), 30u);
  EXPECT_EQ(get(server->port, "/healthz").status, 200);

  cluster.reset();  // the database stops at once, as in a crash
  EXPECT_EQ(get(server->port, "/healthz").status, 503);
  EXPECT_EQ(get(admin, "/healthz").body, "database unavailable.");
  // No answer claims a change that could not be made.
  EXPECT_EQ(client.event(token, u"edit_name", u"Lost").body, "no.");
  EXPECT_EQ(client.event(token, u"open_box_free", u"box").body.rfind("{\"code\":3,", 0), 0u);
  EXPECT_NE(get(admin, "/metrics").body.find("skarm_store_retries_total"), std::string::npos);
}

}  // namespace
}  // namespace skarm::server::testing
