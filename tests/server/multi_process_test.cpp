// Several skarm-server processes on one PostgreSQL database, as an operator runs them behind
// a load balancer: requests spread over the processes give exact totals, and a process
// killed in the middle of its traffic loses no change that any process answered.
#include <signal.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "pg_cluster.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server/shop_offers.h"
#include "server/tokens.h"
#include "server_fixture.h"
#include "server_program.h"

namespace skarm::server::testing {
namespace {

class ServerProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    PgCluster* cluster = sharedPgCluster(why);
    if (!cluster) GTEST_SKIP() << why;
    dir_ = freshTempDir("processes");
    url_ = cluster->freshDatabase();
    ASSERT_FALSE(url_.empty());
    std::string error;
    store_ = openStore(url_, error);
    ASSERT_TRUE(store_) << error;
    std::ofstream(dir_ / "settings.toml") << "keyEncryptStorage = \"" << toUtf8(settings_.keyEncryptStorage)
                                          << "\"\nEventChecksumFactor = " << settings_.EventChecksumFactor << "\n";
    // No limits (all traffic comes from one address), few threads per process, and big boxes
    // that pay gems only, so that a coin balance only ever falls by the box price.
    std::ofstream(dir_ / "policy.toml") << "[limits]\nrequests_per_second = 0\naccount_requests_per_second = 0\n"
                                           "creates_per_hour = 0\nhttp_threads = 8\n"
                                           "[boxes.big]\ncoins_weight = 0\ncharacter_weight = 0\ngems_weight = 1\n";
  }
  void TearDown() override {
    servers_.clear();
    store_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  void launch(int processes) {
    for (int i = 0; i < processes; ++i) {
      servers_.push_back(std::make_unique<Program>(
          std::vector<std::string>{"--port", "0", "--db", url_, "--settings", (dir_ / "settings.toml").string(),
                                   "--config", (dir_ / "policy.toml").string()},
          dir_ / ("server" + std::to_string(i) + ".log")));
      ASSERT_GT(servers_.back()->port, 0) << servers_.back()->firstLine;
    }
  }
  int port(size_t i) const { return servers_[i % servers_.size()]->port; }

  std::vector<std::string> createAccounts(int n) {
    std::vector<std::string> tokens;
    for (int i = 0; i < n; ++i) {
      GameClient client(port(static_cast<size_t>(i)), settings_);
      tokens.push_back(client.create("device-" + std::to_string(i)));
      EXPECT_EQ(tokens.back().size(), 30u);
    }
    return tokens;
  }
  int32_t idOf(const std::string& token) {
    auto id = store_->findIdByTokenHash(tokenHash(token));
    return id ? *id : 0;
  }

  // Runs job(i) for i in [0, n) on `threads` threads at once; each thread talks to the
  // processes in turn.
  void together(int n, int threads, const std::function<void(int i, GameClient&)>& job) {
    std::atomic<int> next{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
      pool.emplace_back([&, t] {
        std::vector<std::unique_ptr<GameClient>> clients;
        for (size_t s = 0; s < servers_.size(); ++s)
          clients.push_back(std::make_unique<GameClient>(port(s), settings_));
        while (!go) std::this_thread::yield();
        for (int i = next++; i < n; i = next++) job(i, *clients[static_cast<size_t>(i + t) % clients.size()]);
      });
    go = true;
    for (auto& t : pool) t.join();
  }

  std::filesystem::path dir_;
  std::string url_;
  Settings settings_ = testSettings();
  std::unique_ptr<AccountStore> store_;
  std::vector<std::unique_ptr<Program>> servers_;
};

TEST_F(ServerProcesses, PaidBoxesOverFourProcessesAddUpExactly) {
  launch(4);
  constexpr int kAccounts = 50, kBoxes = 200;
  const auto tokens = createAccounts(kAccounts);
  // Account i can pay for i % 5 boxes and has 250 coins over; it asks for 4.
  std::map<std::string, int32_t> startCoins;
  for (int i = 0; i < kAccounts; ++i) {
    startCoins[tokens[i]] = (i % 5) * 500 + 250;
    ASSERT_TRUE(store_->updateAccount(idOf(tokens[i]), [&](StoredAccount& a) {
      a.coins = startCoins[tokens[i]];
      a.gems = 0;
      return true;
    }));
  }
  std::mutex m;
  std::map<std::string, int> opened;
  std::map<std::string, int32_t> gemsWon;
  std::atomic<int> unanswered{0};
  together(kBoxes, 32, [&](int i, GameClient& client) {
    const std::string& token = tokens[static_cast<size_t>(i % kAccounts)];
    const std::string body = client.event(token, u"open_box_pay", u"big_gold").body;
    if (body.rfind("{\"code\":1,", 0) == 0) {
      const size_t at = body.find("\"gems\":") + 7;
      std::lock_guard lock(m);
      ++opened[token];
      gemsWon[token] += std::stoi(body.substr(at));
    } else if (body.find("The big box costs 500 coins") == std::string::npos) {
      ++unanswered;
      ADD_FAILURE() << body;
    }
  });
  EXPECT_EQ(unanswered.load(), 0);
  int total = 0;
  for (int i = 0; i < kAccounts; ++i) {
    const auto a = store_->loadAccount(idOf(tokens[i]));
    ASSERT_TRUE(a);
    const int n = opened[tokens[i]];
    EXPECT_EQ(n, i % 5) << "account " << i << " could pay for " << i % 5 << " boxes";
    EXPECT_EQ(a->coins, startCoins[tokens[i]] - 500 * n) << "account " << i;
    EXPECT_EQ(a->gems, gemsWon[tokens[i]]) << "account " << i;
    total += n;
  }
  EXPECT_EQ(total, 10 * (0 + 1 + 2 + 3 + 4));
}

TEST_F(ServerProcesses, APromoWithFiftyUsesGrantsFiftyOverFourProcesses) {
  launch(4);
  const auto tokens = createAccounts(200);
  ASSERT_TRUE(store_->putPromo(PromoCode{"FIFTY", 7, 50, 0, 0}));
  std::atomic<int> granted{0}, refused{0};
  together(200, 32, [&](int i, GameClient& client) {
    const Sent reply = client.promo("FIFTY", tokens[static_cast<size_t>(i)]);
    if (reply.body.compare("7") == 0) ++granted;
    if (reply.body.compare("no.") == 0) ++refused;
  });
  EXPECT_EQ(granted.load(), 50);
  EXPECT_EQ(refused.load(), 150);
  EXPECT_EQ(store_->findPromo("FIFTY")->used, 50);
  int rich = 0;
  for (const auto& t : tokens) rich += store_->loadAccount(idOf(t))->coins == 107;
  EXPECT_EQ(rich, 50);
}

TEST_F(ServerProcesses, OneAccountOverTwoProcessesSpendsOnceAndRedeemsOnce) {
  launch(2);
  const auto tokens = createAccounts(1);
  const std::string& token = tokens[0];
  ASSERT_TRUE(store_->updateAccount(idOf(token), [](StoredAccount& a) {
    a.coins = 1'000'000;
    return true;
  }));
  std::atomic<int> sold{0}, granted{0};
  together(40, 16, [&](int i, GameClient& client) {
    if (i % 2) {
      if (client.event(token, u"by_character", u"slot_3").body.rfind("{\"code\":0,", 0) == 0) ++sold;
    } else if (client.promo("WELCOME", token).body == "100") {
      ++granted;
    }
  });
  EXPECT_EQ(sold.load(), 1);
  EXPECT_EQ(granted.load(), 1);
  const int32_t price = offersOfDay(Policy::defaults(), SystemClock().nowSeconds())[2].price;
  EXPECT_EQ(store_->loadAccount(idOf(token))->coins, 1'000'000 - price + 100);
}

TEST_F(ServerProcesses, AKilledProcessLosesNothingAnyProcessAnswered) {
  launch(2);
  constexpr int kDevices = 8;
  const auto tokens = createAccounts(kDevices);
  // Each device renames itself n1, n2, ... through the two processes in turn, until the
  // first one is killed; what matters is the last name it got "ok." for, from either.
  std::vector<int> acknowledged(kDevices, 0);
  std::atomic<int> total{0};
  std::atomic<bool> killed{false};
  std::vector<std::thread> devices;
  for (int d = 0; d < kDevices; ++d)
    devices.emplace_back([&, d] {
      GameClient first(port(0), settings_), second(port(1), settings_);
      for (int i = 1; i <= 5000 && !killed; ++i) {
        if ((i % 2 ? first : second).event(tokens[d], u"edit_name", u"n" + formatInt(i)).body != "ok.") break;
        acknowledged[d] = i;
        ++total;
      }
    });
  while (total < kDevices * 30) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  killed = true;
  EXPECT_EQ(servers_[0]->stop(SIGKILL), 128 + SIGKILL);
  for (auto& t : devices) t.join();
  for (int d = 0; d < kDevices; ++d) {
    const auto a = store_->loadAccount(idOf(tokens[d]));
    ASSERT_TRUE(a);
    // The last answered name, or the next one if the killed process committed it and died
    // before its reply left.
    const std::string name = toUtf8(a->name);
    EXPECT_TRUE(name == "n" + std::to_string(acknowledged[d]) || name == "n" + std::to_string(acknowledged[d] + 1))
        << "device " << d << " acknowledged n" << acknowledged[d] << ", stored " << name;
  }
}

}  // namespace
}  // namespace skarm::server::testing
