// The SQLite account store on its own: schema versions, files that are not ours, and rows
// edited by hand.
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <tuple>
#include <vector>

#include "server/sqlite_account_store.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// Goes round the store with a connection of its own, so a test can leave a file in a state the
// store would not write itself. SQLite creates a missing file on open, and one call may carry
// several statements. The tests call it only while no store has the file open. A failed open ends
// this helper, not the test that called it.
void execSql(const std::filesystem::path& db, const std::string& sql) {
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(h);
}

// Every test gets a new folder. The stores are locals of the test bodies, so they are destroyed
// before TearDown removes the files under them.
class ServerStore : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = freshTempDir("store"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

// Two kinds of refusal: a file that is not SQLite at all, and a real database whose schema is
// newer than this code knows. Both must give a message that says what was wrong.
TEST_F(ServerStore, RefusesFilesItCannotUse) {
  std::string error;
  // The unnamed stream is closed at the end of the statement, so the text is on disk before open
  // reads it.
  std::ofstream(dir_ / "notes.txt") << "this is not a database, it is a shopping list\n";
  EXPECT_FALSE(SqliteAccountStore::open((dir_ / "notes.txt").string(), error));
  EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;

  execSql(dir_ / "future.db", "PRAGMA user_version = 99");
  // Without this the first refusal's text could still be in the string when the second is checked.
  error.clear();
  EXPECT_FALSE(SqliteAccountStore::open((dir_ / "future.db").string(), error));
  EXPECT_NE(error.find("schema version 99 is newer"), std::string::npos) << error;
}

// A hand-edited file whose version is below zero has none of the schema's steps behind it.
TEST_F(ServerStore, ANegativeSchemaVersionMigratesFromTheFirstStep) {
  // SQLite keeps user_version as a signed number, so -3 is stored as it is. The file holds no
  // tables.
  execSql(dir_ / "edited.db", "PRAGMA user_version = -3");
  std::string error;
  EXPECT_TRUE(SqliteAccountStore::open((dir_ / "edited.db").string(), error)) << error;
}

// The inner block closes the first store, so whatever the second one returns has come from the
// file.
TEST_F(ServerStore, ReopeningKeepsAccountsAndSchema) {
  const auto path = (dir_ / "a.db").string();
  std::string error;
  StoredAccount start;
  start.name = u"null";
  start.owned = {u"Varla", u"Zuda"};
  {
    auto store = SqliteAccountStore::open(path, error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->createAccount("hash-1", start), 1);
    EXPECT_FALSE(store->createAccount("hash-1", start)) << "two accounts share a token hash";
  }
  auto store = SqliteAccountStore::open(path, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->findIdByTokenHash("hash-1"), 1);
  EXPECT_EQ(store->loadAccount(1)->owned, start.owned);
  // Also shows that the refused duplicate above left no second account behind.
  EXPECT_FALSE(store->loadAccount(2));
  // The callback agrees to the change, so false can only come from the missing account.
  EXPECT_FALSE(store->updateAccount(2, [](StoredAccount&) { return true; }));
}

// Builds a current database, strips it down to the first version, then opens it twice: once to
// migrate it, and once to see that the migrated file keeps what was written to it.
TEST_F(ServerStore, ADatabaseFromBeforeTheDeveloperMarkIsBroughtForward) {
  const auto path = dir_ / "v1.db";
  std::string error;
  StoredAccount start;
  start.name = u"Old Hand";
  start.coins = 7;
  start.owned = {u"Varla", u"Nebb"};
  {
    auto store = SqliteAccountStore::open(path.string(), error);
    ASSERT_TRUE(store) << error;
    ASSERT_EQ(store->createAccount("h", start), 1);
  }
  // The first schema: the same tables without the developer column, the console's, the last
  // sighting and the recent events.
  execSql(path,
          "DROP TABLE account_events; DROP INDEX promo_redemptions_by_account; ALTER TABLE accounts DROP COLUMN "
          "last_seen; ALTER TABLE accounts DROP COLUMN developer; DROP TABLE audit; DROP INDEX accounts_by_name; "
          "DROP INDEX accounts_by_device; DROP TABLE battle_seeds; DROP TABLE replay_digests; "
          "PRAGMA user_version = 1");
  // The first pass expects developer off, no events and a last sighting of 0, then writes
  // developer on, one event and 99. The second pass expects just those values and writes the mark
  // off again. Seed and digest names differ between passes because the first pass's rows are still
  // in the file.
  for (bool mark : {true, false}) {
    auto store = SqliteAccountStore::open(path.string(), error);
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
  // Read through a plain connection once both stores are closed, so the version checked is the one
  // in the file and not one the store remembers.
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &h), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(h, "PRAGMA user_version", -1, &s, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), SqliteAccountStore::kSchemaVersion);
  // A statement still open would make sqlite3_close refuse with SQLITE_BUSY.
  sqlite3_finalize(s);
  sqlite3_close(h);
}

TEST_F(ServerStore, HandEditedRowsReadAsSaneValues) {
  const auto path = dir_ / "edited.db";
  std::string error;
  {
    auto store = SqliteAccountStore::open(path.string(), error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->createAccount("h", StoredAccount{}));
  }
  // SQLite does not hold a column to its declared type, so numbers too wide for 32 bits, a word in
  // a number's place and a blob in a text's place can all be stored.
  execSql(path, "UPDATE accounts SET coins = 99999999999, gems = -99999999999, trophies = 'many', name = X'FF41'");
  auto store = SqliteAccountStore::open(path.string(), error);
  ASSERT_TRUE(store) << error;
  auto a = store->loadAccount(1);
  ASSERT_TRUE(a);
  // 99999999999 is past 2147483647, so it is held at the limit; cutting it to its low 32 bits
  // would give an unrelated amount.
  EXPECT_EQ(a->coins, INT32_MAX);
  EXPECT_EQ(a->gems, INT32_MIN);
  EXPECT_EQ(a->trophies, 0);
  // The byte FF cannot occur in UTF-8 and becomes U+FFFD, while 41 is a plain A. The escape takes
  // exactly four hex digits, so the last A is a character of its own.
  EXPECT_EQ(a->name, u"\uFFFDA");
}

// The login's read without waiting gives what the waiting read gives, and declines (rather
// than waits) when it has no reader connection open to take.
TEST_F(ServerStore, AReadAtOnceMatchesTheWaitingOne) {
  std::string error;
  auto store = SqliteAccountStore::open((dir_ / "a.db").string(), error);
  ASSERT_TRUE(store) << error;
  StoredAccount start;
  start.name = u"Reader";
  start.coins = 42;
  start.owned = {u"Varla", u"Zuda"};
  ASSERT_EQ(store->createAccount("hash-1", start), 1);

  // A fresh store has no idle reader yet, and opening one may wait for the file's locks.
  EXPECT_FALSE(store->loadAccountByTokenHashAtOnce("hash-1"));
  // The waiting read may open a reader, and leaves it idle for the reads at once below.
  ASSERT_TRUE(store->loadAccountByTokenHash("hash-1"));
  // Committed after that reader was opened, so a reader stuck on its older view would still show
  // Zuda.
  ASSERT_TRUE(store->updateAccount(1, [](StoredAccount& a) {
    a.owned.erase(u"Zuda");
    return true;
  }));
  for (const char* hash : {"hash-1", "no-such-hash"}) {
    const auto waited = store->loadAccountByTokenHash(hash);
    const auto atOnce = store->loadAccountByTokenHashAtOnce(hash);
    // Two layers: the outer value says whether the read was answered at all, the inner one whether
    // the account exists. An unknown hash is an answer, not a refusal to read.
    ASSERT_TRUE(atOnce) << hash;
    ASSERT_EQ(atOnce->found(), waited.found()) << hash;
    EXPECT_FALSE(atOnce->isUnavailable()) << hash;
    if (!waited.found()) continue;
    EXPECT_EQ((*atOnce)->id, waited->id);
    EXPECT_EQ((*atOnce)->name, u"Reader");
    EXPECT_EQ((*atOnce)->coins, 42);
    EXPECT_EQ((*atOnce)->owned, std::set<std::u16string>{u"Varla"}) << "the last commit's characters";
  }
  EXPECT_EQ(store->counters().errors, 0u);
}

// The log is copied back into the database by the store's own thread while changes go on,
// so it stays short however much is written (each change here takes about four pages).
TEST_F(ServerStore, TheLogIsCopiedBackWhileChangesGoOn) {
  const auto path = dir_ / "a.db";
  // Appends to the file name itself; the / operator would make a path below it.
  auto wal = path;
  wal += "-wal";
  std::string error;
  uintmax_t longest = 0;
  constexpr int kChanges = 1500;
  {
    auto store = SqliteAccountStore::open(path.string(), error);
    ASSERT_TRUE(store) << error;
    // Passed twice in each entry, so 1500 entries hand the store about 47 MiB, against the 19.5
    // MiB or so the log may reach.
    const std::string page(16 << 10, 'x');
    for (int i = 0; i < kChanges; ++i) {
      ASSERT_TRUE(store->appendAudit({0, i, "tester", "note", std::to_string(i), page, page})) << i;
      std::error_code ec;
      // Measured after every change, while the store is open. If the size cannot be read,
      // file_size returns the largest uintmax_t, so a missing log fails the bound instead of
      // passing it.
      longest = std::max(longest, std::filesystem::file_size(wal, ec));
    }
  }
  EXPECT_LT(longest, uintmax_t{5000} * 4096) << "the log grew to " << longest / 4096 << " pages";
  auto store = SqliteAccountStore::open(path.string(), error);
  ASSERT_TRUE(store) << error;
  // Asks for one more than was written, so an entry kept twice would show in the count.
  const auto entries = store->listAudit("", 0, kChanges + 1);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), static_cast<size_t>(kChanges));
  EXPECT_EQ(entries->front().target, std::to_string(kChanges - 1));
}

// Changes from many callers at once ride shared commits, some of them from callers that
// wait and some from callers told later. Each is answered only once its own commit is there:
// a read right after its answer sees it, and no change is lost or kept twice.
TEST_F(ServerStore, ChangesAtOnceAreEachAnsweredAfterTheirOwnCommit) {
  std::string error;
  auto store = SqliteAccountStore::open((dir_ / "a.db").string(), error);
  ASSERT_TRUE(store) << error;
  constexpr int kAccounts = 6;
  constexpr int kCallers = 24;
  constexpr int kChangesEach = 40;
  for (int a = 1; a <= kAccounts; ++a) ASSERT_EQ(store->createAccount("hash-" + std::to_string(a), {}), a);

  // Indexed by account id. Ids start at 1, so slot 0 stays unused.
  std::array<std::atomic<int>, kAccounts + 1> answered{};
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < kChangesEach; ++i) {
        const int id = 1 + (t + i) % kAccounts;
        auto addCoin = [](StoredAccount& a) {
          ++a.coins;
          return true;
        };
        bool ok = false;
        // The id is 1 plus the same sum modulo 6, so accounts 1, 3 and 5 are changed by waiting
        // callers and 2, 4 and 6 by callers told later.
        if ((t + i) % 2 == 0) {
          ok = store->updateAccountFor(id, {i, "coin", "1"}, addCoin);
        } else {
          // The callback holds this promise by reference; the get below keeps it alive until the
          // answer has come.
          std::promise<bool> told;
          store->updateAccountForLater(id, {i, "coin", "1"}, addCoin, [&told](bool done) { told.set_value(done); });
          ok = told.get_future().get();
        }
        if (!ok) {
          ++failures;
          continue;
        }
        // Counted only after the answer, so at least this many coins are committed by now. Other
        // callers may have added more, hence the check for fewer, not for a difference.
        const int before = ++answered[static_cast<size_t>(id)];
        const auto seen = store->loadAccountByTokenHash("hash-" + std::to_string(id));
        if (!seen.found() || seen->coins < before) ++failures;
      }
    });
  }
  for (auto& c : callers) c.join();
  EXPECT_EQ(failures.load(), 0) << "a change failed, or was answered before a read could see it";
  for (int a = 1; a <= kAccounts; ++a) {
    const auto account = store->loadAccount(a);
    ASSERT_TRUE(account);
    // At each step the 24 callers fall on the 6 accounts 4 times each, and 40 steps make 160
    // coins.
    EXPECT_EQ(account->coins, kCallers * kChangesEach / kAccounts) << "account " << a;
  }
  EXPECT_EQ(store->counters().errors, 0u);
}

// A change told later is told what the waiting one would have returned, and keeps its event
// only when it wrote something.
TEST_F(ServerStore, AChangeToldLaterIsToldWhatTheWaitingOneReturns) {
  std::string error;
  auto store = SqliteAccountStore::open((dir_ / "a.db").string(), error);
  ASSERT_TRUE(store) << error;
  StoredAccount start;
  start.coins = 10;
  ASSERT_EQ(store->createAccount("hash-1", start), 1);
  // Here writes is what the callback returns and told is what the caller must hear.
  struct Case {
    const char* what;
    int32_t id;
    bool writes;
    bool told;
    int coinsAfter;
    size_t eventsAfter;
  };
  // The rows share one store and run in order: the first takes the coins from 10 to 11, and the
  // other two must leave 11 coins and one event.
  const Case cases[] = {
      {"a change", 1, true, true, 11, 1},
      {"a refusal", 1, false, true, 11, 1},
      {"no such account", 7, true, false, 11, 1},
  };
  for (const Case& c : cases) {
    std::promise<bool> told;
    store->updateAccountForLater(
        c.id, {1, "edit_name", c.what},
        [&c](StoredAccount& a) {
          // Raised even in the refusal, so coins staying at 11 prove that a refused change is
          // dropped.
          ++a.coins;
          return c.writes;
        },
        [&told](bool ok) { told.set_value(ok); });
    EXPECT_EQ(told.get_future().get(), c.told) << c.what;
    const auto account = store->loadAccount(1);
    ASSERT_TRUE(account) << c.what;
    EXPECT_EQ(account->coins, c.coinsAfter) << c.what;
    const auto activity = store->activityOf(1, 10);
    ASSERT_TRUE(activity) << c.what;
    EXPECT_EQ(activity->events.size(), c.eventsAfter) << c.what;
  }
  // A declined read becomes an unavailable lookup here, which is not equal to 1, so it fails the
  // check.
  EXPECT_TRUE(store->findIdByTokenHashAtOnce("hash-1").value_or(Lookup<int32_t>::unavailable()) == 1);
  const auto none = store->findIdByTokenHashAtOnce("no-such-hash");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->found());
  EXPECT_FALSE(none->isUnavailable());
}

}  // namespace
}  // namespace skarm::server::testing
