// "/shop/promo": codes from the promo table, once per account.
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

class ServerPromo : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    Policy policy = openPolicy();
    policy.promos = {{"SKARM50", 50, 0, ""},
                     {"TWO", 20, 2, ""},
                     {"OLD", 30, 0, "2027-01-14"},  // the fixture clock is in January 2027
                     {"'; DELETE FROM accounts; --", 70, 0, ""}};
    start(policy);
    token_ = client_->create();
  }
  std::string token_;
};

TEST_F(ServerPromo, CodeGrantsOncePerAccount) {
  EXPECT_EQ(client_->promo("SKARM50", token_).body, "50");
  EXPECT_EQ(client_->promo("SKARM50", token_).body, "no.");
  EXPECT_EQ(account(token_).coins, 100 + 50);
  std::string other = client_->create("device-2");
  EXPECT_EQ(client_->promo("SKARM50", other).body, "50");
}

TEST_F(ServerPromo, CodesAreMatchedExactly) {
  for (std::string code : {"skarm50", "SKARM50 ", " SKARM50", "SKARM5", "", "nothing"})
    EXPECT_EQ(client_->promo(code, token_).body, "no.") << "[" << code << "]";
  EXPECT_EQ(client_->promo("'; DELETE FROM accounts; --", token_).body, "70");
  EXPECT_EQ(account(token_).coins, 170);
}

TEST_F(ServerPromo, UseLimitCountsAllAccounts) {
  std::string a = client_->create("a"), b = client_->create("b"), c = client_->create("c");
  EXPECT_EQ(client_->promo("TWO", a).body, "20");
  EXPECT_EQ(client_->promo("TWO", b).body, "20");
  EXPECT_EQ(client_->promo("TWO", c).body, "no.");
  EXPECT_EQ(account(c).coins, 100);
}

TEST_F(ServerPromo, ExpiredAfterItsLastDay) {
  clock_.set(1'800'000'000);  // 2027-01-15 08:00 UTC
  EXPECT_EQ(client_->promo("OLD", token_).body, "no.");
  clock_.set(1'800'000'000 - 9 * 3600);  // 2027-01-14 23:00 UTC
  EXPECT_EQ(client_->promo("OLD", token_).body, "30");
}

TEST_F(ServerPromo, UnknownOrBannedTokenGetsNo) {
  EXPECT_EQ(client_->promo("SKARM50", std::string(30, 'q')).body, "no.");
  EXPECT_EQ(client_->promo("SKARM50", "").body, "no.");
  // The event's field name "Token" is not the promo's "token".
  EXPECT_EQ(client_->post("/shop/promo", {{"promo", "SKARM50"}, {"Token", token_}}).body, "no.");
  ASSERT_TRUE(store_->updateAccount(idOf(token_), [](StoredAccount& a) {
    a.banned = true;
    return true;
  }));
  EXPECT_EQ(client_->promo("SKARM50", token_).body, "no.");
  EXPECT_EQ(account(token_).coins, 100);
}

}  // namespace
}  // namespace skarm::server::testing
