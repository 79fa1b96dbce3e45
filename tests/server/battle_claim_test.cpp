// A battle's seed counts once and its replay counts once, on either store (SKARM_TEST_STORE),
// also when many claims of one seed arrive at once.
#include <atomic>
#include <thread>
#include <vector>

#include "core/protocol.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

class BattleClaims : public ServerFixture {};

TEST_F(BattleClaims, ASeedAndAReplayCountOnceAndARefusalTakesNothing) {
  const int32_t mine = idOf(client_->create("device-a"));
  const int32_t theirs = idOf(client_->create("device-b"));
  ASSERT_TRUE(store_->putBattleSeed(mine, "seed-1", 1000, 100));
  ASSERT_TRUE(store_->putBattleSeed(mine, "seed-2", 1000, 100));
  ASSERT_TRUE(store_->putBattleSeed(mine, "seed-old", 150, 100));
  struct Case {
    const char* what;
    int32_t id;
    const char* seed;
    const char* digest;
    int64_t now;
    BattleClaim expected;
  };
  const Case cases[] = {
      {"a seed it was given and a new replay", mine, "seed-1", "digest-1", 200, BattleClaim::Claimed},
      {"the same replay with another seed", mine, "seed-2", "digest-1", 200, BattleClaim::RepeatedReplay},
      {"the same seed with another replay", mine, "seed-1", "digest-2", 200, BattleClaim::UsedSeed},
      {"another account's seed", theirs, "seed-2", "digest-3", 200, BattleClaim::UnknownSeed},
      {"a seed never given", mine, "seed-x", "digest-4", 200, BattleClaim::UnknownSeed},
      {"a seed past its time", mine, "seed-old", "digest-5", 150, BattleClaim::ExpiredSeed},
      {"the seeds the refusals named are still good", mine, "seed-2", "digest-3", 200, BattleClaim::Claimed},
  };
  for (const Case& c : cases) EXPECT_EQ(store_->claimBattle(c.id, c.seed, c.digest, c.now), c.expected) << c.what;

  // A new seed takes the account's expired ones away; the others' stay.
  ASSERT_TRUE(store_->putBattleSeed(theirs, "seed-b", 5000, 100));
  ASSERT_TRUE(store_->putBattleSeed(mine, "seed-3", 5000, 1500));
  EXPECT_EQ(store_->claimBattle(mine, "seed-old", "digest-6", 100), BattleClaim::UnknownSeed);
  EXPECT_EQ(store_->claimBattle(theirs, "seed-b", "digest-7", 1500), BattleClaim::Claimed);
}

// The rows go when they can no longer matter: seeds an hour past their end, digests once their
// seed's row has surely gone, whoever asks for the next seed, and however many there are; and
// every row of an account goes with it.
TEST_F(BattleClaims, OldRowsAreTakenAwayInBatchesAndAnAccountsRowsGoWithIt) {
  const int32_t mine = idOf(client_->create("device-a"));
  const int32_t idle = idOf(client_->create("device-b"));
  const int32_t leaving = idOf(client_->create("device-c"));
  const int64_t start = 10000;
  const int64_t expiry = start + protocol::BattleSeedSeconds;
  // An account that never asks again, with more left seeds than one batch takes.
  ASSERT_TRUE(store_->putBattleSeed(idle, "idle-played", expiry, start));
  ASSERT_EQ(store_->claimBattle(idle, "idle-played", "idle-digest", start + 10), BattleClaim::Claimed);
  const int left = 2 * kKeptRowsPrunedAtOnce + 1;
  for (int i = 0; i < left; ++i) ASSERT_TRUE(store_->putBattleSeed(idle, "idle-" + std::to_string(i), expiry, start));

  int64_t now = expiry + kSeedKeptAfterExpirySeconds - 1;
  ASSERT_TRUE(store_->putBattleSeed(mine, "mine-1", now + protocol::BattleSeedSeconds, now));
  EXPECT_EQ(store_->claimBattle(idle, "idle-0", "d", now), BattleClaim::ExpiredSeed) << "kept for its hour";

  now = expiry + kSeedKeptAfterExpirySeconds;
  for (int put = 0; put < 3; ++put)
    ASSERT_TRUE(store_->putBattleSeed(mine, "mine-2-" + std::to_string(put), now + protocol::BattleSeedSeconds, now));
  for (int i = 0; i < left; ++i)
    EXPECT_EQ(store_->claimBattle(idle, "idle-" + std::to_string(i), "d", now), BattleClaim::UnknownSeed) << i;
  EXPECT_EQ(store_->claimBattle(mine, "mine-1", "idle-digest", now), BattleClaim::RepeatedReplay)
      << "a digest outlives its seed's row";

  now = start + 10 + kReplayDigestKeptSeconds;
  ASSERT_TRUE(store_->putBattleSeed(mine, "mine-3", now + protocol::BattleSeedSeconds, now));
  EXPECT_EQ(store_->claimBattle(mine, "mine-1", "idle-digest", now), BattleClaim::Claimed);

  // A deleted account leaves neither its seeds nor its digests.
  ASSERT_TRUE(store_->putBattleSeed(leaving, "leaving-played", now + protocol::BattleSeedSeconds, now));
  ASSERT_TRUE(store_->putBattleSeed(leaving, "leaving-left", now + protocol::BattleSeedSeconds, now));
  ASSERT_EQ(store_->claimBattle(leaving, "leaving-played", "leaving-digest", now), BattleClaim::Claimed);
  ASSERT_TRUE(store_->deleteAccount(leaving));
  EXPECT_EQ(store_->claimBattle(leaving, "leaving-left", "other", now), BattleClaim::UnknownSeed);
  EXPECT_EQ(store_->claimBattle(mine, "mine-3", "leaving-digest", now), BattleClaim::Claimed);
}

// Claims of one seed from many threads at once, each with its own replay: one is taken.
TEST_F(BattleClaims, OfManyClaimsOfOneSeedAtOnceOneIsTaken) {
  const int32_t id = idOf(client_->create("device-a"));
  ASSERT_TRUE(store_->putBattleSeed(id, "seed", 1000, 100));
  std::atomic<int> claimed{0}, used{0}, other{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      switch (store_->claimBattle(id, "seed", "digest-" + std::to_string(i), 200)) {
        case BattleClaim::Claimed: ++claimed; break;
        case BattleClaim::UsedSeed: ++used; break;
        default: ++other; break;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(claimed, 1);
  EXPECT_EQ(used, 7);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace skarm::server::testing
