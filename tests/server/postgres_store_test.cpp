// The PostgreSQL store on its own: schema versions, a database that is not there, and
// connections that break under it.
#include <utility>  // before Asio, whose coroutine header misses it

#include <boost/asio.hpp>

#include <chrono>
#include <future>
#include <thread>
#include <tuple>

#include "pg_cluster.h"
#include "server/postgres_account_store.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

class PostgresStore : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    cluster_ = sharedPgCluster(why);
    if (!cluster_) GTEST_SKIP() << why;
    url_ = cluster_->freshDatabase();
    ASSERT_FALSE(url_.empty());
  }
  PgCluster* cluster_ = nullptr;
  std::string url_;
};

TEST_F(PostgresStore, RefusesANewerSchemaAndADatabaseThatIsNotThere) {
  std::string error;
  ASSERT_TRUE(PostgresAccountStore::open(url_, 2, error)) << error;
  const std::string schema = url_.substr(url_.find("%3D") + 3);
  ASSERT_TRUE(cluster_->sql("UPDATE " + schema + ".skarm_schema SET version = 99", error)) << error;
  EXPECT_FALSE(PostgresAccountStore::open(url_, 2, error));
  EXPECT_NE(error.find("schema version 99 is newer"), std::string::npos) << error;

  error.clear();
  EXPECT_FALSE(openStore("postgresql:///postgres?host=/nonexistent/socket&user=postgres", error));
  EXPECT_NE(error.find("cannot connect to the database"), std::string::npos) << error;
  EXPECT_NE(error.find("/nonexistent/socket"), std::string::npos) << error;
}

TEST_F(PostgresStore, ADatabaseFromBeforeTheDeveloperMarkIsBroughtForward) {
  std::string error;
  StoredAccount start;
  start.name = u"Old Hand";
  start.coins = 7;
  start.owned = {u"Varla", u"Nebb"};
  {
    auto store = PostgresAccountStore::open(url_, 2, error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->createAccount("h", start), 1);
  }
  // The first schema: the same tables without the developer column, the console's, the last
  // sighting and the recent events.
  const std::string schema = url_.substr(url_.find("%3D") + 3);
  ASSERT_TRUE(cluster_->sql(
      "DROP TABLE " + schema + ".account_events; DROP INDEX " + schema + ".promo_redemptions_by_account; ALTER TABLE " +
          schema + ".accounts DROP COLUMN last_seen; ALTER TABLE " + schema +
          ".accounts DROP COLUMN developer; DROP TABLE " + schema + ".audit; DROP INDEX " + schema +
          ".accounts_by_name; DROP INDEX " + schema + ".accounts_by_device; DROP TABLE " + schema +
          ".battle_seeds; DROP TABLE " + schema + ".replay_digests; UPDATE " + schema + ".skarm_schema SET version = 1",
      error))
      << error;
  for (bool mark : {true, false}) {
    auto store = PostgresAccountStore::open(url_, 2, error);
    ASSERT_TRUE(store) << error;
    auto a = store->loadAccount(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(std::tie(a->name, a->coins, a->owned), std::tie(start.name, start.coins, start.owned));
    EXPECT_EQ(a->developer, !mark) << "the mark starts off and then holds over a reopening";
    auto activity = store->activityOf(1, 10);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->events.size(), mark ? 0u : 1u);
    EXPECT_EQ(activity->lastSeen, mark ? 0 : 99);
    ASSERT_TRUE(store->updateAccountFor(1, AccountEvent{99, "edit_name", "x"}, [&](StoredAccount& account) {
      account.developer = mark;
      return true;
    }));
    ASSERT_TRUE(store->recordLastSeen({{1, 99}}));
    // The verified battles' tables are there too.
    ASSERT_TRUE(store->putBattleSeed(1, mark ? "s1" : "s2", 200, 100));
    EXPECT_EQ(store->claimBattle(1, mark ? "s1" : "s2", mark ? "d1" : "d2", 150), BattleClaim::Claimed);
  }
  // A newer schema is still refused, so the version was recorded as this one.
  ASSERT_TRUE(cluster_->sql("UPDATE " + schema + ".skarm_schema SET version = version + 1", error)) << error;
  EXPECT_FALSE(PostgresAccountStore::open(url_, 2, error));
  EXPECT_NE(error.find("schema version " + std::to_string(PostgresAccountStore::kSchemaVersion + 1) + " is newer"),
            std::string::npos)
      << error;
}

TEST_F(PostgresStore, LostConnectionsAreRetried) {
  std::string error;
  auto store = PostgresAccountStore::open(url_, 4, error);
  ASSERT_TRUE(store) << error;
  StoredAccount start;
  start.coins = 100;
  const auto id = store->createAccount("hash", start);
  ASSERT_TRUE(id);
  // The database cuts every connection of the server (a restart, a failover, an operator).
  ASSERT_TRUE(
      cluster_->sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                    "'skarm-server'",
                    error))
      << error;
  EXPECT_TRUE(store->updateAccount(*id, [](StoredAccount& a) {
    a.coins += 5;
    return true;
  }));
  EXPECT_GT(store->counters().retries.load(), 0u);
  EXPECT_EQ(store->loadAccount(*id)->coins, 105);
  EXPECT_TRUE(store->ping());
}

// An event loop on a thread of its own, as an I/O thread of the server runs one.
class Loop {
 public:
  Loop() : work_(boost::asio::make_work_guard(loop_)), thread_([this] { loop_.run(); }) {}
  ~Loop() {
    work_.reset();
    loop_.stop();
    thread_.join();
  }
  // What the read on the loop came to: nullopt when the store did not take it (in `taken`),
  // else the outcome the loop was told (nullopt inside: handed back to the waiting read).
  using Outcome = std::optional<Lookup<StoredAccount>>;
  std::vector<std::pair<bool, std::future<Outcome>>> read(AccountStore& store, const std::vector<std::string>& hashes) {
    std::promise<std::vector<std::pair<bool, std::future<Outcome>>>> started;
    boost::asio::post(loop_, [&] {
      std::vector<std::pair<bool, std::future<Outcome>>> reads;
      for (const auto& hash : hashes) {
        auto outcome = std::make_shared<std::promise<Outcome>>();
        auto future = outcome->get_future();
        const bool taken = store.loadAccountByTokenHashLater(
            hash, loop_, [outcome](Outcome got) { outcome->set_value(std::move(got)); });
        reads.emplace_back(taken, std::move(future));
      }
      started.set_value(std::move(reads));
    });
    return started.get_future().get();
  }
  // One read, tried again while the store does not take it (its connections are opening).
  Outcome readOnce(AccountStore& store, const std::string& hash) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      auto reads = read(store, {hash});
      if (reads[0].first) {
        EXPECT_EQ(reads[0].second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return reads[0].second.get();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the loop never took a read of " << hash;
    return std::nullopt;
  }

 private:
  boost::asio::io_context loop_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  std::thread thread_;
};

TEST_F(PostgresStore, ReadsOnAnEventLoopAnswerAsTheWaitingReadAndGiveWayWhenTheirConnectionBreaks) {
  std::string error;
  auto store = PostgresAccountStore::open(url_, 2, error);
  ASSERT_TRUE(store) << error;
  StoredAccount start;
  start.name = u"First";
  start.owned = {u"Varla", u"Nebb"};
  ASSERT_EQ(store->createAccount("h1", start), 1);
  start.name = u"Second";
  start.owned = {};
  ASSERT_EQ(store->createAccount("h2", start), 2);
  Loop loop;

  const struct {
    const char* hash;
    int32_t id;  // 0: no such account
    std::u16string name;
    size_t owned;
  } cases[] = {{"h1", 1, u"First", 2}, {"h2", 2, u"Second", 0}, {"nobody", 0, u"", 0}};
  for (const auto& c : cases) {
    auto got = loop.readOnce(*store, c.hash);
    ASSERT_TRUE(got && !got->isUnavailable()) << c.hash;
    ASSERT_EQ(got->found(), c.id != 0) << c.hash;
    if (!c.id) continue;
    EXPECT_EQ(std::tie((*got)->id, (*got)->name), std::tie(c.id, c.name)) << c.hash;
    EXPECT_EQ((*got)->owned.size(), c.owned) << c.hash;
  }

  // Many at once share the loop's connections; each answer is its own read's, and what the
  // connections cannot take now is declined, not queued without bound.
  std::vector<std::string> hashes;
  const int offered = 2 * PostgresAccountStore::kLoopConnections * PostgresAccountStore::kLoopReadsPerConnection;
  for (int i = 0; i < offered; ++i) hashes.push_back(i % 3 == 2 ? "nobody" : i % 3 ? "h2" : "h1");
  auto reads = loop.read(*store, hashes);
  int taken = 0;
  for (size_t i = 0; i < reads.size(); ++i) {
    if (!reads[i].first) continue;
    ++taken;
    ASSERT_EQ(reads[i].second.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto got = reads[i].second.get();
    ASSERT_TRUE(got && !got->isUnavailable()) << i;
    EXPECT_EQ(got->found() ? (*got)->id : 0, i % 3 == 2 ? 0 : static_cast<int32_t>(i % 3 ? 2 : 1)) << i;
  }
  EXPECT_GT(taken, 1);
  EXPECT_LE(taken, offered / 2);

  // The database cuts the connections: a read under way is handed back (or not taken at all),
  // never answered "no such account"; a moment later the loop reads again.
  ASSERT_TRUE(
      cluster_->sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
                    "'skarm-server'",
                    error))
      << error;
  reads = loop.read(*store, {"h1", "h1"});
  for (auto& [wasTaken, outcome] : reads) {
    if (!wasTaken) continue;
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto got = outcome.get();
    EXPECT_FALSE(got && !got->isUnavailable() && !got->found()) << "a broken connection read as no account";
  }
  Loop::Outcome again;
  for (int i = 0; i < 4 && !again; ++i) again = loop.readOnce(*store, "h1");
  ASSERT_TRUE(again && again->found());
  EXPECT_EQ((*again)->name, u"First");

  // Reads started together go out together; one the database refuses (text that is not UTF-8)
  // is answered "unavailable", the one before it keeps its answer, and the one after it is
  // never told "unavailable" or "no such account" for another read's failure.
  reads = loop.read(*store, {"h1", "\xff", "h2"});
  std::vector<Loop::Outcome> got;
  for (auto& [wasTaken, outcome] : reads) {
    ASSERT_TRUE(wasTaken);
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    got.push_back(outcome.get());
  }
  ASSERT_TRUE(got[0] && got[0]->found());
  EXPECT_EQ((*got[0])->id, 1);
  ASSERT_TRUE(got[1]);
  EXPECT_TRUE(got[1]->isUnavailable());
  if (got[2]) {
    ASSERT_TRUE(got[2]->found()) << "a read after a refused one was answered for it";
    EXPECT_EQ((*got[2])->id, 2);
  }
  again = loop.readOnce(*store, "h2");
  ASSERT_TRUE(again && again->found());
  EXPECT_EQ((*again)->id, 2);
}

// Changes decided under the row lock alone: many at once on a few accounts are each kept
// exactly once with their events trimmed, a refusal writes nothing and still counts as
// made, and a change of an account that is not there is told so.
TEST_F(PostgresStore, ChangesAtOnceAreEachKeptOnceAndARefusalUnderTheLockWritesNothing) {
  std::string error;
  auto store = PostgresAccountStore::open(url_, 32, error);
  ASSERT_TRUE(store) << error;
  constexpr int kAccounts = 6, kThreads = 24, kEach = 20;
  for (int i = 0; i < kAccounts; ++i) ASSERT_EQ(store->createAccount("h" + std::to_string(i), {}), i + 1);
  std::atomic<int> failed{0}, refusedWrongly{0}, missingFound{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int n = 0; n < kEach; ++n) {
        const int32_t id = (t + n) % kAccounts + 1;
        const AccountEvent event{n, "add_coins", std::to_string(t)};
        if (!store->updateAccountFor(id, event, [](StoredAccount& a) {
              ++a.coins;
              return true;
            }))
          ++failed;
        // A refusal: nothing is written, and the change still counts as made.
        if (!store->updateAccount(id, [](StoredAccount& a) { return a.coins < 0; })) ++refusedWrongly;
        if (n % 5 == 0 && store->updateAccount(kAccounts + 100, [](StoredAccount&) { return true; })) ++missingFound;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(refusedWrongly, 0);
  EXPECT_EQ(missingFound, 0);
  int total = 0;
  for (int i = 1; i <= kAccounts; ++i) {
    auto a = store->loadAccount(i);
    ASSERT_TRUE(a);
    total += a->coins;
    auto activity = store->activityOf(i, AccountStore::kRecentEvents + 10);
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->events.size(), static_cast<size_t>(AccountStore::kRecentEvents)) << "trimmed to the last ones";
  }
  EXPECT_EQ(total, kThreads * kEach);
}

}  // namespace
}  // namespace skarm::server::testing
