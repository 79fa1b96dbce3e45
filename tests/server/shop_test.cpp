// The character shop: the three daily offers and purchases.
#include <algorithm>
#include <set>

#include "core/roster.h"
#include "platform/text/utf.h"
#include "server/shop_offers.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// Gives each test a fresh account, whose token is token_, on a server running openPolicy().
class ServerShop : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    token_ = client_->create();
  }
  // Writes the balance straight into the store, past the server. A failed ASSERT here ends only
  // this helper, not the test that called it.
  void setCoins(int32_t coins) {
    ASSERT_TRUE(store_->updateAccount(idOf(token_), [&](StoredAccount& a) {
      a.coins = coins;
      return true;
    }));
  }
  std::string token_;
};

TEST_F(ServerShop, SlotPathsNameTheOffersOfTheDay) {
  // Worked out with the policy and clock the server runs on, so both sides must arrive at the same
  // three offers.
  auto offers = offersOfDay(openPolicy(), clock_.nowSeconds());
  std::set<std::u16string> characters;
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string base = "/shop/characters_slot" + std::to_string(slot);
    Sent name = client_->get(base + "/name");
    Sent cost = client_->get(base + "/cost");
    EXPECT_EQ(name.status, 200);
    EXPECT_EQ(name.body, toUtf8(offers[slot - 1].name));
    EXPECT_EQ(cost.body, std::to_string(offers[slot - 1].price));
    // Collects the characters, not the offer names, because two differently named offers could
    // sell the same character.
    characters.insert(offerCharacter(offers[slot - 1]));
  }
  EXPECT_EQ(characters.size(), 3u);
  EXPECT_EQ(client_->get("/shop/characters_slot4/name").status, 404);
}

TEST_F(ServerShop, BoxPricePathsAnswerThePolicysPrices) {
  // The first pass uses the prices openPolicy() already has; the second, 750 and 75, shows that
  // the answers follow the policy and are not fixed.
  for (auto [gold, gems] :
       {std::pair{openPolicy().bigBoxGoldPrice, openPolicy().bigBoxGemsPrice}, std::pair{750, 75}}) {
    Policy policy = openPolicy();
    policy.bigBoxGoldPrice = gold;
    policy.bigBoxGemsPrice = gems;
    start(policy);
    Sent coins = client_->get("/shop/big_gold/cost");
    Sent gemsReply = client_->get("/shop/big_gems/cost");
    EXPECT_EQ(coins.status, 200);
    EXPECT_EQ(coins.body, std::to_string(gold));
    EXPECT_EQ(gemsReply.status, 200);
    EXPECT_EQ(gemsReply.body, std::to_string(gems));
  }
  EXPECT_EQ(openPolicy().bigBoxGoldPrice, 500);
  EXPECT_EQ(openPolicy().bigBoxGemsPrice, 50);
  // The price path answers GET only.
  EXPECT_EQ(client_->post("/shop/big_gold/cost", {}).status, 404);
}

TEST_F(ServerShop, TheDefaultRotationOffersOnlyCharactersTheGameCanShow) {
  auto shown = shopModelNames();
  std::set<std::string> offered;
  for (int day = 0; day < 120; ++day) {
    for (int slot = 1; slot <= 3; ++slot) {
      Sent name = client_->get("/shop/characters_slot" + std::to_string(slot) + "/name");
      ASSERT_EQ(name.status, 200);
      offered.insert(name.body);
      EXPECT_NE(std::find(shown.begin(), shown.end(), fromUtf8(name.body)), shown.end()) << name.body << " day " << day;
    }
    // Moves the server's clock one day on (86400 s), so the next round sees the next day's offers
    // without a restart.
    clock_.advance(86400);
  }
  // Over the 120 days each offer must have turned up at least once; a repeat does not grow the
  // set.
  EXPECT_EQ(offered.size(), Policy::defaults().shopOffers.size());
}

TEST(ServerShopRotation, SameDaySameOffersAndEveryOfferComesRound) {
  const Policy policy = openPolicy();
  // Integer division rounds down to the start of the day: 1,800,000,000 / 86400 gives 20833, and
  // 20833 * 86400 is 1,799,971,200. Starting from the unrounded time, adding 86399 s would run
  // into the next day.
  const int64_t day0 = int64_t{1'800'000'000} / 86400 * 86400;
  auto names = [](const std::array<ShopOffer, 3>& o) {
    return toUtf8(o[0].name + u"," + o[1].name + u"," + o[2].name);
  };
  EXPECT_EQ(names(offersOfDay(policy, day0)), names(offersOfDay(policy, day0 + 86399)));
  std::set<std::string> days;
  std::set<std::u16string> offered;
  for (int d = 0; d < 60; ++d) {
    auto offers = offersOfDay(policy, day0 + int64_t{d} * 86400);
    // The names are joined in slot order, so the same three offers in other slots count as a
    // different day.
    days.insert(names(offers));
    std::set<std::u16string> distinct;
    for (const auto& o : offers) {
      offered.insert(o.name);
      distinct.insert(offerCharacter(o));
    }
    EXPECT_EQ(distinct.size(), 3u) << "day " << d;
  }
  // The rotation may repeat itself, but more than half of the 60 days must differ.
  EXPECT_GT(days.size(), 30u);
  EXPECT_EQ(offered.size(), policy.shopOffers.size());
}

TEST_F(ServerShop, PurchaseTakesThePriceAndAnOwnedCharacterIsRefused) {
  // Offers count from 0 and slots from 1, so index 1 is slot_2.
  auto offer = offersOfDay(openPolicy(), clock_.nowSeconds())[1];
  const std::u16string character = offerCharacter(offer);
  // Five coins more than the price, so the balance left over shows that exactly the price was
  // taken.
  setCoins(offer.price + 5);
  Sent bought = client_->event(token_, u"by_character", u"slot_2");
  EXPECT_EQ(bought.body, R"({"code":0,"name":")" + toUtf8(character) + R"(","Reason":""})");
  StoredAccount after = account(token_);
  EXPECT_EQ(after.coins, 5);
  EXPECT_TRUE(after.owned.count(character));

  // With plenty of coins, the second refusal can only come from owning the character. The clock
  // has not moved, so slot_2 still holds the same offer.
  setCoins(100000);
  Sent again = client_->event(token_, u"by_character", u"slot_2");
  EXPECT_EQ(again.body.find(R"({"code":1,"name":"","Reason":"You already own )"), 0u) << again.body;
  EXPECT_EQ(account(token_).coins, 100000);
}

TEST_F(ServerShop, TooDearOrUnknownSlotIsRefusedWithReason) {
  auto offer = offersOfDay(openPolicy(), clock_.nowSeconds())[0];
  // One coin short, the nearest balance that must be refused.
  setCoins(offer.price - 1);
  Sent reply = client_->event(token_, u"by_character", u"slot_1");
  const std::string expectEnd = " costs " + std::to_string(offer.price) + " coins; you have " +
                                std::to_string(offer.price - 1) + ".\"}";
  EXPECT_EQ(reply.body.find(R"({"code":1,"name":"","Reason":")"), 0u) << reply.body;
  EXPECT_EQ(reply.body.substr(reply.body.size() - expectEnd.size()), expectEnd);
  // One below and one above the valid slots, a number without the prefix, and an empty value.
  for (std::u16string slot : {u"slot_0", u"slot_4", u"1", u""})
    EXPECT_EQ(client_->event(token_, u"by_character", slot).body,
              R"({"code":1,"name":"","Reason":"There is no such offer."})");
  // Neither the refusal for coins nor the four for unknown slots may change the account; the one
  // character owned is what a new account starts with.
  EXPECT_EQ(account(token_).coins, offer.price - 1);
  EXPECT_EQ(account(token_).owned.size(), 1u);
}

TEST_F(ServerShop, TikkVirusOfferSellsTikk) {
  Policy policy = openPolicy();
  // With exactly three offers, all of them are on sale on any day, and only the slot varies. That
  // is why the loop below searches for it.
  policy.shopOffers = {{u"Tikk_Virus", 100}, {u"Zuda", 200}, {u"Nilo", 300}};
  // The restart replaces client_ but keeps the store, so token_ from SetUp still names the
  // account.
  start(policy);
  auto offers = offersOfDay(policy, clock_.nowSeconds());
  int slot = 0;
  for (int i = 0; i < 3; ++i)
    if (offers[i].name == u"Tikk_Virus") slot = i + 1;
  ASSERT_NE(slot, 0);
  EXPECT_EQ(client_->get("/shop/characters_slot" + std::to_string(slot) + "/name").body, "Tikk_Virus");
  // Builds the digit as a character: slot 2 gives '0' + 2, so "slot_2". This holds because slot is
  // at most 3.
  std::u16string value = u"slot_" + std::u16string(1, static_cast<char16_t>(u'0' + slot));
  // The path above names the offer, Tikk_Virus, while the purchase names the character, Tikk. The
  // price of 100 comes out of the new account's own coins, as this test sets none.
  EXPECT_EQ(client_->event(token_, u"by_character", value).body, R"({"code":0,"name":"Tikk","Reason":""})");
  EXPECT_TRUE(account(token_).owned.count(u"Tikk"));
}

}  // namespace
}  // namespace skarm::server::testing
