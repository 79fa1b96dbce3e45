// A PostgreSQL that stops answering, as the real server meets it: the whole cluster frozen
// with SIGSTOP, and one account's row held by another connection while its player keeps
// sending reports. In both, the requests that need no database are answered, those that need
// it get "try again" instead of a wait without end, and SIGTERM still ends the server.
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "pg_cluster.h"
#include "platform/text/utf.h"
#include "server/game_service.h"
#include "server_fixture.h"
#include "server_program.h"

namespace skarm::server::testing {
namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The cluster's postmaster (first line of postmaster.pid) and every process it started.
std::vector<pid_t> clusterProcesses(const PgCluster& cluster) {
  std::vector<pid_t> pids;
  std::ifstream pidFile(cluster.folder() / "data" / "postmaster.pid");
  pid_t postmaster = 0;
  if (!(pidFile >> postmaster) || postmaster <= 0) return pids;
  pids.push_back(postmaster);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the command may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    pid_t parent = 0;
    if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == postmaster)
      pids.push_back(std::stoi(name));
  }
  return pids;
}

class DatabaseStall : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // A cluster of its own: freezing the shared one would stall the other tests too.
    cluster_ = PgCluster::start(false, why);
    if (!cluster_) GTEST_SKIP() << why;
    dir_ = freshTempDir("stall");
    url_ = cluster_->freshDatabase();
    ASSERT_FALSE(url_.empty());
    std::ofstream(dir_ / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(settings_.keyEncryptStorage)
                                          << "\"\nEventChecksumFactor = " << settings_.EventChecksumFactor << "\n";
    std::ofstream(dir_ / "policy.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                           "creates_per_hour = 0\n";
    server_ = std::make_unique<Program>(
        std::vector<std::string>{"--port", "0", "--db", url_, "--settings", (dir_ / "settings.toml").string(),
                                 "--config", (dir_ / "policy.toml").string()},
        dir_ / "server.log");
    ASSERT_GT(server_->port, 0) << server_->firstLine;
  }
  void TearDown() override {
    thaw();
    server_.reset();
    if (HasFailure()) {
      std::ifstream log(dir_ / "server.log");
      std::printf("server log:\n%s\n", std::string(std::istreambuf_iterator<char>(log), {}).c_str());
    }
    cluster_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  void freeze() {
    frozen_ = clusterProcesses(*cluster_);
    ASSERT_GE(frozen_.size(), 2u) << "the postmaster and its backends";
    for (pid_t pid : frozen_) kill(pid, SIGSTOP);
  }
  void thaw() {
    for (pid_t pid : frozen_) kill(pid, SIGCONT);
    frozen_.clear();
  }

  // Requests that need no database, each with a short read time-out, for `seconds`: every one
  // must be answered. The slowest answers in ms: of the slot prices, and of the health check
  // (which asks the database, but never behind the players' requests).
  struct Worst {
    double slots = 0, health = 0;
  };
  Worst answerWithoutDatabase(double seconds) {
    httplib::Client http("127.0.0.1", server_->port);
    http.set_read_timeout(2, 0);
    Worst worst;
    int answered = 0;
    const auto until = Clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (Clock::now() < until) {
      for (const char* path : {"/shop/characters_slot1/name", "/shop/characters_slot2/cost", "/healthz"}) {
        const auto start = Clock::now();
        auto res = http.Get(path);
        double& slowest = path[1] == 'h' ? worst.health : worst.slots;
        slowest = std::max(slowest, millisSince(start));
        EXPECT_TRUE(res) << path << " not answered";
        if (res) ++answered;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GE(answered, 3);
    return worst;
  }

  // SIGTERM, and the time to the server's exit; it must be a clean one.
  double stopServer() {
    const auto start = Clock::now();
    EXPECT_EQ(server_->stop(SIGTERM), 0);
    return millisSince(start);
  }

  std::unique_ptr<PgCluster> cluster_;
  std::vector<pid_t> frozen_;
  std::filesystem::path dir_;
  std::string url_;
  Settings settings_ = testSettings();
  std::unique_ptr<Program> server_;
};

// Players who keep sending requests that need the database while it is frozen.
class Traffic {
 public:
  Traffic(int port, const Settings& settings, const std::vector<std::string>& tokens) {
    for (auto& token : tokens)
      threads_.emplace_back([this, port, settings, token] {
        GameClient client(port, settings);
        for (int i = 0; !done_; ++i) {
          const Sent sent = i % 2 ? client.login(token)
                                  : client.event(token, u"edit_name", u"Busy" + fromUtf8(std::to_string(i)));
          if (sent.status == 503) ++tryLater_;
          if (sent.status == 200) ++answered_;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
  }
  ~Traffic() { finish(); }
  void finish() {
    done_ = true;
    for (auto& t : threads_)
      if (t.joinable()) t.join();
  }
  int tryLater() const { return tryLater_; }
  int answered() const { return answered_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> tryLater_{0}, answered_{0};
  std::vector<std::thread> threads_;
};

TEST_F(DatabaseStall, AFrozenClusterLeavesOtherRequestsAnsweredAndTheStopQuick) {
  GameClient client(server_->port, settings_);
  std::vector<std::string> tokens;
  for (int i = 0; i < 48; ++i) tokens.push_back(client.create("device-" + std::to_string(i)));
  ASSERT_EQ(tokens.back().size(), 30u);
  const Worst calm = answerWithoutDatabase(0.5);

  freeze();
  // More players than the store has threads, so its pool fills and its queue too.
  Traffic traffic(server_->port, settings_, tokens);
  const Worst stalled = answerWithoutDatabase(3.0);
  // A login waits for the database only so long, then is told to try again.
  const auto start = Clock::now();
  const Sent login = client.login(tokens[0]);
  EXPECT_EQ(login.status, 503);
  EXPECT_EQ(login.body, kTryLaterReply);
  const double loginMs = millisSince(start);
  const double stopMs = stopServer();
  traffic.finish();
  EXPECT_GT(traffic.tryLater(), 0);
  EXPECT_LT(stopMs, 3000) << "the stop waited for the database";
  std::printf(
      "[ figures ] frozen cluster: worst slot answer %.1f ms (%.1f ms before the freeze), health check "
      "%.0f ms (%.1f ms), login %.0f ms, stop %.0f ms\n",
      stalled.slots, calm.slots, stalled.health, calm.health, loginMs, stopMs);
}

TEST_F(DatabaseStall, ARowHeldElsewhereCostsOnlyItsOwnPlayer) {
  GameClient client(server_->port, settings_);
  const std::string held = client.create("held");
  std::vector<std::string> others;
  for (int i = 0; i < 8; ++i) others.push_back(client.create("other-" + std::to_string(i)));
  ASSERT_EQ(others.back().size(), 30u);

  // Another connection locks the held player's row and keeps it.
  PGconn* locker = PQconnectdb(url_.c_str());
  ASSERT_EQ(PQstatus(locker), CONNECTION_OK) << PQerrorMessage(locker);
  PQclear(PQexec(locker, "BEGIN"));
  PGresult* locked = PQexec(locker, "SELECT id FROM accounts WHERE device_id = 'held'::bytea FOR UPDATE");
  ASSERT_EQ(PQntuples(locked), 1) << PQerrorMessage(locker);
  PQclear(locked);

  // Its player sends ten reports a second, the others rename themselves.
  std::atomic<bool> done{false};
  std::atomic<int> heldTryLater{0};
  std::thread player([&] {
    GameClient own(server_->port, settings_);
    for (int i = 0; !done; ++i) {
      if (own.event(held, u"edit_name", u"Held" + fromUtf8(std::to_string(i))).status == 503) ++heldTryLater;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  double worst = 0;
  // Long enough for the held player to be refused a few times (a row lock is waited for a
  // second).
  const auto begin = Clock::now();
  for (int round = 0; round < 3 || millisSince(begin) < 2500; ++round)
    for (size_t i = 0; i < others.size(); ++i) {
      GameClient other(server_->port, settings_);
      const auto start = Clock::now();
      const Sent renamed = other.event(others[i], u"edit_name", u"Free" + fromUtf8(std::to_string(round)));
      worst = std::max(worst, millisSince(start));
      EXPECT_EQ(renamed.status, 200) << renamed.body;
      EXPECT_EQ(renamed.body, "ok.");
    }
  const Worst noDatabase = answerWithoutDatabase(0.5);
  const double stopMs = stopServer();
  done = true;
  player.join();
  PQfinish(locker);
  EXPECT_GT(heldTryLater, 0) << "the held player's reports must be refused, not wait";
  EXPECT_LT(stopMs, 3000);
  std::printf(
      "[ figures ] held row: worst other player's change %.0f ms, worst slot answer %.1f ms, health "
      "check %.1f ms, held player refused %d times, stop %.0f ms\n",
      worst, noDatabase.slots, noDatabase.health, heldTryLater.load(), stopMs);
}

}  // namespace
}  // namespace skarm::server::testing
