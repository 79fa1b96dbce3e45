// Many purchases from one account at the same moment never spend more than it has.
#include <atomic>
#include <thread>
#include <vector>

#include "server/shop_offers.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

class ServerConcurrency : public ServerFixture {
 protected:
  // Runs `perThread` events from each of `threads` clients at once; counts the replies
  // that start with `success`.
  int burst(const std::string& token, std::u16string_view event, std::u16string_view value, int threads, int perThread,
            const std::string& success) {
    std::atomic<int> successes{0}, failures{0};
    // Each thread first builds its client, then spins here until all have been started, so the
    // requests meet on the server instead of following the order of thread creation.
    std::atomic<bool> go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      pool.emplace_back([&] {
        GameClient client(port_, settings_);
        while (!go) std::this_thread::yield();
        for (int i = 0; i < perThread; ++i) {
          Sent reply = client.event(token, event, value);
          // A request without a status is counted apart from a refusal: the caller's exact number
          // of successes means something only if no request was lost.
          if (reply.status == 0) ++failures;
          if (reply.body.rfind(success, 0) == 0) ++successes;
        }
      });
    }
    go = true;
    for (auto& t : pool) t.join();
    EXPECT_EQ(failures.load(), 0);
    return successes;
  }
};

// The balance is five and a half prices and there are 16 * 4 = 64 tries. At a price of 500 that is
// 2750 coins: five boxes open, 250 coins stay, and each box adds one gem. A sixth opening or a
// lost update would change one of the three numbers.
TEST_F(ServerConcurrency, SimultaneousPaidBoxesNeverOverspend) {
  Policy policy = openPolicy();
  policy.httpThreads = 16;
  policy.bigBox = {0, 1, 1, 1, 1, 1, 0};  // gems only, so the coin balance only falls
  start(policy);
  std::string token = client_->create();
  ASSERT_TRUE(store_->updateAccount(idOf(token), [&](StoredAccount& a) {
    a.coins = 5 * policy.bigBoxGoldPrice + policy.bigBoxGoldPrice / 2;
    a.gems = 0;
    return true;
  }));
  const int opened = burst(token, u"open_box_pay", u"big_gold", 16, 4, "{\"code\":1,");
  EXPECT_EQ(opened, 5);
  StoredAccount after = account(token);
  EXPECT_EQ(after.coins, policy.bigBoxGoldPrice / 2);
  EXPECT_EQ(after.gems, 5);
}

TEST_F(ServerConcurrency, SimultaneousCharacterPurchasesSellOnce) {
  Policy policy = openPolicy();
  policy.httpThreads = 16;
  start(policy);
  std::string token = client_->create();
  ASSERT_TRUE(store_->updateAccount(idOf(token), [](StoredAccount& a) {
    a.coins = 1'000'000;
    return true;
  }));
  // Slots count from 1 in the event and from 0 in the list, so slot_3 is offer 2. The balance
  // covers far more than one purchase, so only ownership can refuse the other 47 tries.
  const int32_t price = offersOfDay(policy, clock_.nowSeconds())[2].price;
  EXPECT_EQ(burst(token, u"by_character", u"slot_3", 16, 3, "{\"code\":0,"), 1);
  EXPECT_EQ(account(token).coins, 1'000'000 - price);
}

// One grant of 100 brings the account to 200; a second would show as 300, even if its reply did
// not say so.
TEST_F(ServerConcurrency, SimultaneousPromoRedemptionsGrantOnce) {
  std::string token = client_->create();
  std::atomic<int> granted{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < 12; ++t)
    pool.emplace_back([&] {
      GameClient client(port_, settings_);
      if (client.promo("WELCOME", token).body == "100") ++granted;
    });
  for (auto& t : pool) t.join();
  EXPECT_EQ(granted.load(), 1);
  EXPECT_EQ(account(token).coins, 200);
}

}  // namespace
}  // namespace skarm::server::testing
