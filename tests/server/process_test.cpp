// The real skarm-server program: its command line, its "listening on" line, stopping on
// SIGTERM, surviving kill -9, and the admin commands on a running server's database.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "build_settings.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "raw_connection.h"
#include "server/store_open.h"
#include "server_fixture.h"
#include "server_program.h"

namespace skarm::server::testing {
namespace {

// The "name" member of a login reply, as it stands in the reply ("\"name\":null" and the like).
std::string nameField(const std::string& body) {
  const auto at = body.find("\"name\":");
  if (at == std::string::npos) return body;  // never matches a reply that has one
  const auto end = body.find_first_of(",}", at);
  return body.substr(at, end - at);
}

class ServerProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshTempDir("program");
    std::string why;
    db_ = onPostgres()
              ? freshDatabase(dir_, why)
              : (dir_ / "local" / "data" / "skarm-server.db").string();  // the folder is the server's to create
    if (db_.empty()) GTEST_SKIP() << why;
    // The settings file the game would read: the server must use its key and factor.
    std::ofstream(dir_ / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(settings_.keyEncryptStorage)
                                          << "\"\nEventChecksumFactor = " << settings_.EventChecksumFactor << "\n";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<Program> launch(const std::string& policyFile = "") {
    std::vector<std::string> args{"--port", "0", "--db", db_, "--settings", (dir_ / "settings.toml").string()};
    if (!policyFile.empty()) args.insert(args.end(), {"--config", policyFile});
    auto p = std::make_unique<Program>(args, dir_ / "server.log");
    EXPECT_GT(p->port, 0) << "first line: " << p->firstLine;
    return p;
  }

  std::filesystem::path dir_;
  std::string db_;
  Settings settings_ = testSettings();
};

TEST_F(ServerProgram, RaisesItsOpenFileLimitToTheHardOne) {
  rlimit mine{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &mine), 0);
  if (mine.rlim_max == RLIM_INFINITY || mine.rlim_max <= 512) GTEST_SKIP() << "no finite hard limit above 512";
  // The server inherits a low soft limit, as under systemd's default.
  rlimit low = mine;
  low.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  auto server = launch();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &mine), 0);
  ASSERT_GT(server->port, 0);
  EXPECT_EQ(server->stop(SIGTERM), 0);
  std::ifstream log(dir_ / "server.log");
  const std::string text(std::istreambuf_iterator<char>(log), {});
  EXPECT_NE(text.find("open files: " + std::to_string(mine.rlim_max) + " (raised from 512)"), std::string::npos)
      << text;
}

TEST_F(ServerProgram, PrintsOneListeningLineAndKeepsStateOverSigterm) {
  auto server = launch();
  std::string token;
  {
    GameClient client(server->port, settings_);
    token = client.create();
    ASSERT_EQ(token.size(), 30u);
    EXPECT_EQ(client.event(token, u"edit_name", u"Before Stop").body, "ok.");
    EXPECT_EQ(client.promo("WELCOME", token).body, "100");
  }
  EXPECT_EQ(server->stop(SIGTERM), 0);
  EXPECT_EQ(server->restOfOutput(), "");

  server = launch();
  GameClient client(server->port, settings_);
  std::string body = client.login(token).body;
  EXPECT_NE(body.find("\"coins\":200,"), std::string::npos) << body;
  EXPECT_NE(body.find("\"name\":\"Before Stop\""), std::string::npos) << body;
  EXPECT_EQ(client.promo("WELCOME", token).body, "no.");
  const std::string stranger(30, 'S');
  EXPECT_EQ(client.login(stranger).body, "unknown.");
  EXPECT_EQ(server->stop(SIGINT), 0);

  // The log names accounts by ID and says why a request was refused; no token is in it.
  std::ifstream in(dir_ / "server.log");
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("created account 1 for 127.0.0.1"), std::string::npos) << log;
  EXPECT_NE(log.find("refused /login from 127.0.0.1: unknown token"), std::string::npos) << log;
  EXPECT_NE(log.find("stopping on SIGTERM"), std::string::npos) << log;
  EXPECT_EQ(log.find(token), std::string::npos);
  EXPECT_EQ(log.find(stranger), std::string::npos);
}

TEST_F(ServerProgram, StateRepliedBeforeKillNineSurvives) {
  auto server = launch();
  std::string token;
  {
    GameClient client(server->port, settings_);
    token = client.create();
    EXPECT_EQ(client.event(token, u"edit_icon", u"Tuvo").body, "ok.");
    EXPECT_EQ(client.event(token, u"add_trophies", u"10").body, "ok.");
  }
  EXPECT_EQ(server->stop(SIGKILL), 128 + SIGKILL);
  server = launch();
  GameClient client(server->port, settings_);
  std::string body = client.login(token).body;
  EXPECT_EQ(body.find("{\"trophies\":10,"), 0u) << body;
  EXPECT_NE(body.find("\"icon\":\"Tuvo\""), std::string::npos) << body;
}

// Changes are committed in groups; a reply leaves only once its group is on disk, so
// neither a stop nor a kill in the middle of the traffic loses an answered change.
TEST_F(ServerProgram, StopOrKillDuringTrafficLosesNoAnsweredChange) {
  // Heavy traffic from one address is what the limits are for; lift them here.
  std::ofstream(dir_ / "open.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                       "creates_per_hour = 0\n";
  for (int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGKILL");
    auto server = launch((dir_ / "open.toml").string());
    constexpr int kDevices = 6;
    std::vector<std::string> tokens;
    std::vector<std::string> firstNames;  // as the account stands before its first rename
    {
      GameClient client(server->port, settings_);
      for (int d = 0; d < kDevices; ++d) {
        tokens.push_back(client.create("device-" + std::to_string(d)));
        firstNames.push_back(nameField(client.login(tokens.back()).body));
      }
    }
    // Each device renames itself n1, n2, ... until the server goes away; what matters is the
    // last name it got "ok." for.
    std::vector<int> acknowledged(kDevices, 0);
    std::atomic<int> total{0}, running{kDevices};
    std::vector<std::thread> devices;
    for (int d = 0; d < kDevices; ++d) {
      devices.emplace_back([&, d] {
        GameClient client(server->port, settings_);
        for (int i = 1; i <= 5000; ++i) {
          if (client.event(tokens[d], u"edit_name", u"n" + formatInt(i)).body != "ok.") break;
          acknowledged[d] = i;
          ++total;
        }
        --running;
      });
    }
    // Stop in the middle of the traffic: once every device got a few answers.
    while (total < kDevices * 20 && running > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(running.load(), 0) << "the devices finished before the stop";
    EXPECT_EQ(server->stop(sig), sig == SIGTERM ? 0 : 128 + SIGKILL);
    for (auto& t : devices) t.join();

    server = launch();
    GameClient check(server->port, settings_);
    for (int d = 0; d < kDevices; ++d) {
      const std::string body = check.login(tokens[d]).body;
      // The last answered name, or the one after it if the server committed it and stopped
      // before its reply left. A device that got no answer before the stop (a busy machine
      // can starve one) keeps the name it started with, or got its first one.
      const std::string answered = acknowledged[d] == 0 ? firstNames[d]
                                                        : "\"name\":\"n" + std::to_string(acknowledged[d]) + "\"";
      const std::string next = "\"name\":\"n" + std::to_string(acknowledged[d] + 1) + "\"";
      EXPECT_TRUE(body.find(answered) != std::string::npos || body.find(next) != std::string::npos)
          << "device " << d << " acknowledged n" << acknowledged[d] << ": " << body;
    }
  }
}

TEST_F(ServerProgram, SigtermEndsWhileClientsTrickleOrIdle) {
  auto server = launch();
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<RawConnection>(server->port));
    clients.back()->send("POST /login HTTP/1.1\r\nHost: t\r\nX-Slow: a");
  }
  for (int i = 0; i < 4; ++i) clients.push_back(std::make_unique<RawConnection>(server->port));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  clients.front()->send("b");
  EXPECT_EQ(server->stop(SIGTERM), 0);  // bounded: a stop that hangs is killed and fails
}

TEST_F(ServerProgram, ReadsTheGameSettingsFile) {
  auto server = launch();
  GameClient rightKey(server->port, settings_);
  GameClient buildDefaults(server->port, Settings::defaults());
  std::string token = rightKey.create();
  EXPECT_EQ(buildDefaults.event(token, u"edit_name", u"Wrong Key").body, "no.");
  EXPECT_EQ(rightKey.event(token, u"edit_name", u"Right Key").body, "ok.");
}

TEST_F(ServerProgram, ASecondServerOnABusyPortRefusesToStart) {
  auto server = launch();
  Ran second = run({"--port", std::to_string(server->port), "--db", (dir_ / "other.db").string()});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("cannot listen on 127.0.0.1:" + std::to_string(server->port)), std::string::npos)
      << second.err;
  EXPECT_EQ(second.out, "");
}

TEST_F(ServerProgram, AdminCommandsWorkWhileTheServerRuns) {
  auto server = launch();
  GameClient client(server->port, settings_);
  std::string token = client.create();
  ASSERT_EQ(client.event(token, u"edit_name", u"x\"); DROP --").body, "ok.");

  Ran ban = run({"admin", "--db", db_, "ban", "1"});
  EXPECT_EQ(ban.exitCode, 0) << ban.err;
  EXPECT_EQ(client.login(token).body, "ban.");
  EXPECT_EQ(run({"admin", "--db", db_, "unban", "1"}).exitCode, 0);
  EXPECT_EQ(client.login(token).body.find("{\"trophies\":"), 0u);

  Ran show = run({"admin", "--db", db_, "show", "1"});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out.find(R"({"trophies":0,"coins":100,"gems":10,"ID":1,"Varla":"True",)"), 0u) << show.out;
  EXPECT_NE(show.out.find(R"("name":"x\"); DROP --")"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find(R"("banned":false)"), std::string::npos);
  EXPECT_EQ(show.out.find(token), std::string::npos);

  Ran grant = run({"admin", "--db", db_, "grant", "1", "gems", "7", "coins", "250"});
  EXPECT_EQ(grant.exitCode, 0) << grant.err;
  EXPECT_EQ(grant.out, "granted 250 coins and 7 gems to account 1, now 350 coins and 17 gems\n");
  EXPECT_NE(grant.err.find("skarm-server: admin granted 250 coins and 7 gems to account 1, now 350 coins and 17 gems"),
            std::string::npos)
      << grant.err;
  EXPECT_NE(client.login(token).body.find(R"("coins":350,"gems":17,)"), std::string::npos);
  EXPECT_EQ(run({"admin", "--db", db_, "grant", "1", "coins", "1000000000"}).exitCode, 0);
  EXPECT_EQ(run({"admin", "--db", db_, "grant", "1", "coins", "1000000000"}).exitCode, 0);
  // A third billion would not fit the game's 32 bits: refused whole, the gems too.
  Ran tooMuch = run({"admin", "--db", db_, "grant", "1", "coins", "1000000000", "gems", "1"});
  EXPECT_EQ(tooMuch.exitCode, 1);
  EXPECT_NE(tooMuch.err.find("past 2147483647; nothing granted"), std::string::npos) << tooMuch.err;
  EXPECT_NE(client.login(token).body.find(R"("coins":2000000350,"gems":17,)"), std::string::npos);

  Ran add = run({"admin", "--db", db_, "promo-add", "' OR ''='", "25", "--uses", "1", "--expires", "2099-12-31"});
  EXPECT_EQ(add.exitCode, 0) << add.err;
  EXPECT_EQ(client.promo("' OR ''='", token).body, "25");
  EXPECT_EQ(client.promo("WELCOME", token).body, "100");  // the other codes are still there
  std::string second = client.create("device-2");
  EXPECT_EQ(client.promo("' OR ''='", second).body, "no.");  // one use over all accounts
}

TEST(ServerDatabaseUrl, PasswordsAreReplacedWhereverTheUrlCarriesThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://skarm:pw@db.internal/skarm", "postgresql://skarm:***@db.internal/skarm"},
      {"postgresql:///skarm?host=/run/postgresql&password=pw", "postgresql:///skarm?host=/run/postgresql&password=***"},
      {"postgres://u@h/db?%70assword=pw&sslmode=require", "postgres://u@h/db?%70assword=***&sslmode=require"},
      {"postgresql://u:a@b@h/db?password=x&password=y", "postgresql://u:***@h/db?password=***&password=***"},
      {"postgresql://u@[::1]:5432/db?user=v", "postgresql://u@[::1]:5432/db?user=v"},
      {"postgresql://h/db?passwordx=1", "postgresql://h/db?passwordx=1"},
      {"data/skarm:pw@x.db", "data/skarm:pw@x.db"},
  };
  for (const auto& [url, shown] : cases) EXPECT_EQ(shownLocation(url), shown) << url;
  EXPECT_EQ(
      withoutPasswords(R"(invalid percent-encoded token: "hun%zz" in hun%zz)", "postgresql:///db?password=hun%zz"),
      R"(invalid percent-encoded token: "***" in ***)");
  EXPECT_EQ(withoutPasswords("auth failed for s3cret!", "postgresql:///db?password=s3cret%21"), "auth failed for ***");
}

TEST_F(ServerProgram, TheDatabasePasswordIsNeverPrinted) {
  // Nobody listens on port 1; the bad percent-encoding makes the library quote the value.
  for (const std::string url : {"postgresql://skarm:userpw@127.0.0.1:1/skarm?password=querypw&connect_timeout=2",
                                "postgresql://127.0.0.1:1/skarm?password=query%zzpw"}) {
    Ran r = run({"--port", "0", "--db", url});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("database postgresql://"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("userpw"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("querypw"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("query%zzpw"), std::string::npos) << r.err;
  }
  if (!onPostgres()) return;
  // A password the database does not ask for is sent nowhere and shown nowhere.
  db_ += (db_.find('?') == std::string::npos ? "?" : "&") + std::string("password=querypw");
  auto server = launch();
  EXPECT_EQ(server->stop(SIGTERM), 0);
  std::ifstream in(dir_ / "server.log");
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("password=***"), std::string::npos) << log;
  EXPECT_EQ(log.find("querypw"), std::string::npos) << log;
}

TEST_F(ServerProgram, DeveloperNamesAreReservedForAccountsTheOperatorMarks) {
  {
    // Without DeveloperNames in its settings file, the server reserves the build's own.
    auto server = launch();
    GameClient client(server->port, settings_);
    const std::string token = client.create();
    const std::u16string buildName = fromUtf8(build::kDeveloperName1);
    EXPECT_EQ(client.event(token, u"edit_name", buildName).body, "no.");
    Ran on = run({"admin", "--db", db_, "developer", "1", "on"});
    EXPECT_EQ(on.exitCode, 0) << on.err;
    EXPECT_NE(on.err.find("admin marked account 1 as a developer's"), std::string::npos) << on.err;
    EXPECT_EQ(client.event(token, u"edit_name", buildName).body, "ok.");
    EXPECT_NE(run({"admin", "--db", db_, "show", "1"}).out.find(R"("developer":true)"), std::string::npos);
    EXPECT_EQ(run({"admin", "--db", db_, "developer", "1", "off"}).exitCode, 0);
    EXPECT_EQ(client.event(token, u"edit_name", fromUtf8(build::kDeveloperName2)).body, "no.");
    EXPECT_EQ(server->stop(SIGTERM), 0);
  }
  std::ofstream(dir_ / "settings.toml", std::ios::app) << "DeveloperNames = [\"Босс\", \"Chief\"]\n";
  auto server = launch();
  GameClient client(server->port, settings_);
  const std::string token = client.create("device-2");
  EXPECT_EQ(client.event(token, u"edit_name", u"Босс").body, "no.");
  EXPECT_EQ(client.event(token, u"edit_name", u"Chief").body, "no.");
  EXPECT_EQ(client.event(token, u"edit_name", fromUtf8(build::kDeveloperName1)).body, "ok.");
}

TEST_F(ServerProgram, BadCommandLinesAreRefusedWithAMessage) {
  std::ofstream(dir_ / "bad.toml") << "[boxes]\ngold_price = -5\n";
  std::ofstream(dir_ / "kazo.toml") << "[[shop.offer]]\nname = \"Kazo\"\nprice = 400\n";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* mentions;
  } cases[] = {
      {{"admin", "--db", db_, "show", "7"}, 1, "no account with ID 7"},
      {{"admin", "--db", db_, "ban", "seven"}, 2, "not an account ID"},
      {{"admin", "--db", db_, "unban", "-1"}, 2, "not an account ID"},
      {{"admin", "--db", db_, "promo-add", "CODE", "lots"}, 2, "COINS"},
      {{"admin", "--db", db_, "grant", "1", "coins"}, 2, "grant takes"},
      {{"admin", "--db", db_, "grant", "1", "rubies", "5"}, 2, "not \"rubies\""},
      {{"admin", "--db", db_, "grant", "1", "coins", "5", "coins", "6"}, 2, "not \"coins\""},
      {{"admin", "--db", db_, "grant", "1", "gems", "0"}, 2, "gems must be a number from 1"},
      {{"admin", "--db", db_, "grant", "1", "coins", "5000000000"}, 2, "coins must be a number from 1"},
      {{"admin", "--db", db_, "grant", "7", "coins", "5"}, 1, "no account with ID 7"},
      {{"admin", "--db", db_, "developer", "7", "on"}, 1, "no account with ID 7"},
      {{"admin", "--db", db_, "developer", "1", "yes"}, 2, "\"on\" or \"off\""},
      {{"admin", "--db", db_, "promo-add", "CODE", "5", "--expires", "tomorrow"}, 2, "YYYY-MM-DD"},
      {{"admin", "--db", db_, "promo-add", "CODE", "5", "--uses", "0"}, 2, "--uses"},
      {{"--config", (dir_ / "bad.toml").string(), "--db", db_, "--port", "0"}, 2, "gold_price"},
      {{"--config", (dir_ / "kazo.toml").string(), "--db", db_, "--port", "0"}, 2, "shop has no model for it"},
      {{"--settings", (dir_ / "missing.toml").string(), "--db", db_, "--port", "0"}, 2, "missing.toml"},
      {{"--db", (dir_ / "settings.toml" / "x.db").string(), "--port", "0"}, 1, "cannot open database"},
  };
  for (const auto& c : cases) {
    Ran r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back() << ": " << r.err;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
  }
  EXPECT_NE(run({"--port", "70000"}).exitCode, 0);
  EXPECT_NE(run({"admin", "--db", db_}).exitCode, 0);
}

}  // namespace
}  // namespace skarm::server::testing
