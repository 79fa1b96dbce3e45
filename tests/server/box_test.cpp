// Box openings: the server's timers, the prize table, and paid boxes that take their
// price exactly once.
#include "platform/text/utf.h"
#include "server/record_events.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// Just enough of a Box reply to check it: the integer and text members by name.
int64_t intMember(const std::string& json, const std::string& name) {
  // The key carries both quotes and the colon, so a longer name that ends the same way is not
  // taken for it. The value starts name.size() + 3 characters on: for "coins" that is 5 + 3 = 8.
  // stoll stops at the comma or brace after the digits and throws if the value is not a number.
  auto at = json.find("\"" + name + "\":");
  if (at == std::string::npos) return INT64_MIN;
  return std::stoll(json.substr(at + name.size() + 3));
}
// Here the key also takes in the value's opening quote, hence + 4. The text ends at the next
// quote, so this fits only values without an escaped quote.
std::string textMember(const std::string& json, const std::string& name) {
  auto at = json.find("\"" + name + "\":\"");
  if (at == std::string::npos) return "<missing>";
  at += name.size() + 4;
  return json.substr(at, json.find('"', at) - at);
}

class ServerBoxes : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    token_ = client_->create();
  }
  // Writes to the store directly, so no game event takes part. A failed ASSERT_TRUE leaves only
  // this helper; the calling test goes on.
  void setBalance(int32_t coins, int32_t gems) {
    ASSERT_TRUE(store_->updateAccount(idOf(token_), [&](StoredAccount& a) {
      a.coins = coins;
      a.gems = gems;
      return true;
    }));
  }
  std::string token_;
};

// Each name is searched from the start of the body and must lie beyond the one before it. The
// opening brace puts "code" at 1 or later, so the first comparison with 0 holds too.
TEST_F(ServerBoxes, ReplyMembersAreInRecordOrder) {
  std::string body = client_->event(token_, u"open_box_free", u"box").body;
  size_t last = 0;
  for (const char* name :
       {"\"code\":", "\"coins\":", "\"gems\":", "\"skarmersIs\":", "\"skarmerName\":", "\"Reason\":"}) {
    size_t at = body.find(name);
    ASSERT_NE(at, std::string::npos) << name << " in " << body;
    EXPECT_GT(at, last);
    last = at;
  }
}

// One second after opening, the wait left is a second short of the period and is rounded up to "4
// h". Moving on by period - 2 makes period - 1 in all, so 1 s is left; the last second reaches the
// period exactly, and the box opens.
TEST_F(ServerBoxes, FreeBoxesFollowTheirOwnTimers) {
  const Policy policy = openPolicy();
  struct Case {
    std::u16string value;
    int64_t period;
    std::string refusal;  // the reason one second after opening
  } cases[] = {
      {u"box", policy.freeBoxSeconds, "The box opens again in 4 h."},
      {u"big", policy.bigBoxSeconds, "The big box opens again in 24 h."},
  };
  for (const auto& c : cases) {
    std::string first = client_->event(token_, u"open_box_free", c.value).body;
    EXPECT_NE(intMember(first, "code"), 3) << first;
    clock_.advance(1);
    std::string refused = client_->event(token_, u"open_box_free", c.value).body;
    EXPECT_EQ(intMember(refused, "code"), 3);
    EXPECT_EQ(textMember(refused, "Reason"), c.refusal);
    clock_.advance(c.period - 2);
    EXPECT_EQ(textMember(client_->event(token_, u"open_box_free", c.value).body, "Reason"),
              (c.value == u"big" ? "The big box opens again in 1 s." : "The box opens again in 1 s."));
    clock_.advance(1);
    EXPECT_NE(intMember(client_->event(token_, u"open_box_free", c.value).body, "code"), 3);
    // Both boxes start from a moment that does not depend on how far the case before moved the
    // clock.
    clock_.set(1'800'000'000);
  }
  EXPECT_EQ(intMember(client_->event(token_, u"open_box_free", u"small").body, "code"), 3);
}

// Under a minute the wait is told in seconds, and never as less than 1 s. From there minutes are
// rounded up: 3725 s is a little over 62 minutes, so 63, told as 1 h 3 min.
TEST(ServerWaitText, ReadsLikeAPlayerExpects) {
  EXPECT_EQ(waitText(0), u"1 s");
  EXPECT_EQ(waitText(59), u"59 s");
  EXPECT_EQ(waitText(60), u"1 min");
  EXPECT_EQ(waitText(61), u"2 min");
  EXPECT_EQ(waitText(3600), u"1 h");
  EXPECT_EQ(waitText(3600 + 125), u"1 h 3 min");
}

TEST_F(ServerBoxes, PrizesAreCreditedAsReported) {
  // Many openings so that every kind of prize turns up; each must match the balance change.
  Policy policy = openPolicy();
  // With no waiting time the loop can open box after box on a clock that stands still.
  policy.freeBoxSeconds = 0;
  start(policy);
  int seen[3] = {0, 0, 0};
  for (int i = 0; i < 150; ++i) {
    StoredAccount before = account(token_);
    std::string reply = client_->event(token_, u"open_box_free", u"box").body;
    StoredAccount after = account(token_);
    const int64_t code = intMember(reply, "code");
    // This must stop the test before the next line: code is the index into seen, which has three
    // places, and a refusal (3) or a missing member (INT64_MIN) would fall outside it.
    ASSERT_TRUE(code >= 0 && code <= 2) << reply;
    ++seen[code];
    if (code == 0) {
      EXPECT_GE(intMember(reply, "coins"), policy.smallBox.coinsMin);
      EXPECT_LE(intMember(reply, "coins"), policy.smallBox.coinsMax);
      // The reply names the prize, not the new balance, so it is compared with the difference.
      EXPECT_EQ(after.coins - before.coins, intMember(reply, "coins"));
      EXPECT_EQ(after.gems, before.gems);
    } else if (code == 1) {
      EXPECT_EQ(after.gems - before.gems, intMember(reply, "gems"));
      EXPECT_EQ(after.coins, before.coins);
    } else {
      std::u16string won = fromUtf8(textMember(reply, "skarmerName"));
      EXPECT_FALSE(before.owned.count(won)) << "a box gave an owned character";
      EXPECT_TRUE(after.owned.count(won));
      EXPECT_EQ(after.owned.size(), before.owned.size() + 1);
    }
  }
  // A kind that never came up would leave its branch above unchecked.
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0);
}

TEST_F(ServerBoxes, CharacterDrawWithEverythingOwnedPaysCoins) {
  Policy policy = openPolicy();
  policy.freeBoxSeconds = 0;
  policy.smallBox = {0, 5, 5, 0, 1, 1, 1};  // characters only
  start(policy);
  // One opening for each character the box can give: since each must answer 2, none may come twice
  // or be replaced by coins.
  for (size_t i = 0; i < policy.boxCharacters.size(); ++i)
    EXPECT_EQ(intMember(client_->event(token_, u"open_box_free", u"box").body, "code"), 2);
  EXPECT_EQ(account(token_).owned.size(), 12u);
  std::string reply = client_->event(token_, u"open_box_free", u"box").body;
  EXPECT_EQ(intMember(reply, "code"), 0);
  EXPECT_EQ(intMember(reply, "coins"), 5);
}

// The refused cases are one coin or gem short while the other currency is plentiful, so a price is
// never taken from the wrong balance.
TEST_F(ServerBoxes, PaidBoxTakesItsPriceOnceOrRefuses) {
  const Policy policy = openPolicy();
  struct Case {
    std::u16string value;
    int32_t coins, gems;
    bool opens;
    std::string reason;
  } cases[] = {
      {u"big_gold", policy.bigBoxGoldPrice, 0, true, ""},
      {u"big_gold", policy.bigBoxGoldPrice - 1, 1000, false, "The big box costs 500 coins; you have 499."},
      {u"big_gems", 0, policy.bigBoxGemsPrice, true, ""},
      {u"big_gems", 1000, policy.bigBoxGemsPrice - 1, false, "The big box costs 50 gems; you have 49."},
      {u"big_free", 1000, 1000, false, "There is no such box."},
  };
  for (const auto& c : cases) {
    // Set anew for each case, or the prize of the last one would count towards the next price.
    setBalance(c.coins, c.gems);
    std::string reply = client_->event(token_, u"open_box_pay", c.value).body;
    StoredAccount after = account(token_);
    if (!c.opens) {
      EXPECT_EQ(intMember(reply, "code"), 3) << reply;
      EXPECT_EQ(textMember(reply, "Reason"), c.reason);
      EXPECT_EQ(after.coins, c.coins);
      EXPECT_EQ(after.gems, c.gems);
      continue;
    }
    const bool gold = c.value == u"big_gold";
    const int64_t code = intMember(reply, "code");
    ASSERT_TRUE(code >= 0 && code <= 2) << reply;
    const int64_t coinsWon = code == 0 ? intMember(reply, "coins") : 0;
    const int64_t gemsWon = code == 1 ? intMember(reply, "gems") : 0;
    // Start less price plus prize: with 500 coins, a price of 500 and a prize of 30 coins, 30 must
    // be left. A character adds to neither balance.
    EXPECT_EQ(after.coins, c.coins - (gold ? policy.bigBoxGoldPrice : 0) + coinsWon) << reply;
    EXPECT_EQ(after.gems, c.gems - (gold ? 0 : policy.bigBoxGemsPrice) + gemsWon) << reply;
  }
}

TEST_F(ServerBoxes, PaidBoxesDoNotTouchTheFreeTimers) {
  setBalance(10000, 0);
  client_->event(token_, u"open_box_pay", u"big_gold");
  client_->event(token_, u"open_box_pay", u"big_gold");
  // Two paid openings leave the field at 0, so the free big box still opens at once.
  EXPECT_EQ(account(token_).lastBigBox, 0);
  EXPECT_NE(intMember(client_->event(token_, u"open_box_free", u"big").body, "code"), 3);
}

}  // namespace
}  // namespace skarm::server::testing
