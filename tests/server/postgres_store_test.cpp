// The PostgreSQL store on its own: schema versions, a database that is not there, and
// connections that break under it.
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

}  // namespace
}  // namespace skarm::server::testing
