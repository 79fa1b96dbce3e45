/*
 * Checks how server replies become Account, Box and Shop records and how these are written back as
 * JSON. The readers take UTF-16 and match members by exact name, while the writers return UTF-8,
 * so a round trip passes through fromUtf8. Text that is not an object gives no record; a bad
 * member only falls back to its default, except that an account must have a usable ID.
 */
#include "net/records_json.h"

#include <gtest/gtest.h>

#include "platform/text/utf.h"

namespace skarm {
namespace {

TEST(RecordsJsonTest, TextThatIsNotAnObjectGivesNoRecord) {
  for (const char16_t* text : {u"", u"ban.", u"no.", u"123", u"[]", u"{\"code\":", u"null"}) {
    EXPECT_FALSE(readAccount(text)) << toUtf8(text);
    EXPECT_FALSE(readBox(text)) << toUtf8(text);
    EXPECT_FALSE(readShop(text)) << toUtf8(text);
  }
}

TEST(RecordsJsonTest, AccountRoundTripsEveryMember) {
  Account a;
  a.trophies = 120;
  a.coins = -5;
  a.gems = 2147483647;
  a.ID = 1000;
  const char16_t* flags[] = {u"Varla", u"Pimi", u"Tarko", u"Kazo", u"Tikk", u"Quenna",
                             u"Ravik", u"Zuda", u"Nilo",  u"Ozzi", u"Gorv", u"Nebb"};
  // flag() finds a member by name and returns a pointer to its text. Neighbouring flags get
  // different values (Varla False, Pimi True, Tarko False), so mixing up two adjacent ones breaks
  // the comparison below.
  for (size_t i = 0; i < std::size(flags); ++i) *a.flag(flags[i]) = i % 2 ? u"True" : u"False";
  a.name = u"Игрок \"1\"";
  a.icon = u"Zuda";
  a.code = 3;
  const auto back = readAccount(fromUtf8(writeAccount(a)));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->trophies, 120);
  EXPECT_EQ(back->coins, -5);
  EXPECT_EQ(back->gems, 2147483647);
  EXPECT_EQ(back->ID, 1000);
  for (size_t i = 0; i < std::size(flags); ++i) EXPECT_EQ(*back->flag(flags[i]), *a.flag(flags[i])) << i;
  EXPECT_EQ(back->name, a.name);
  EXPECT_EQ(back->icon, u"Zuda");
  EXPECT_EQ(back->code, 3);
}

TEST(RecordsJsonTest, WritersKeepTheServersMemberOrder) {
  // Members left unset are written too, as 0 or an empty string.
  Box box;
  box.code = 2;
  box.skarmerName = u"Pimi";
  EXPECT_EQ(writeBox(box), R"({"code":2,"coins":0,"gems":0,"skarmersIs":"","skarmerName":"Pimi","Reason":""})");
  Shop shop;
  shop.Reason = u"Not enough coins";
  EXPECT_EQ(writeShop(shop), R"({"code":0,"name":"","Reason":"Not enough coins"})");
  const std::string account = writeAccount(Account{});
  // The expected prefix is exactly 40 characters long, so the count must change together with the
  // text.
  EXPECT_EQ(account.substr(0, 40), R"({"trophies":0,"coins":0,"gems":0,"ID":0,)");
  EXPECT_LT(account.find("\"Varla\""), account.find("\"Nebb\""));
  EXPECT_LT(account.find("\"Nebb\""), account.find("\"name\""));
  EXPECT_TRUE(account.ends_with(R"(,"icon":"","code":0})")) << account;
}

// Members that are missing, of the wrong type or out of range keep their defaults;
// the rest of the record is still read.
struct BoxCase {
  const char16_t* json;
  Box expected;
};

// The values fill Box in its declaration order. The three numbers share one type, as do the three
// strings, so swapping two of a kind would still compile.
Box makeBox(int32_t code, int32_t coins, int32_t gems, std::u16string is, std::u16string name, std::u16string reason) {
  return Box{code, coins, gems, std::move(is), std::move(name), std::move(reason)};
}

TEST(RecordsJsonTest, BoxMembersByName) {
  // A quoted number, a fraction, null or 2^32 leaves its own member at 0 while the others are
  // read: code 4294967296 with coins 7 gives 0 and 7. Names are case-sensitive, and a code inside
  // a nested object does not count as the box's own.
  const BoxCase cases[] = {
      {u"{}", makeBox(0, 0, 0, u"", u"", u"")},
      {u"{\"code\":1,\"gems\":30}", makeBox(1, 0, 30, u"", u"", u"")},
      {u"{\"Reason\":\"Wait\",\"code\":3}", makeBox(3, 0, 0, u"", u"", u"Wait")},
      {u"{\"code\":\"2\",\"coins\":50}", makeBox(0, 50, 0, u"", u"", u"")},
      {u"{\"code\":4294967296,\"coins\":7}", makeBox(0, 7, 0, u"", u"", u"")},
      {u"{\"code\":2,\"skarmerName\":5,\"skarmersIs\":\"True\"}", makeBox(2, 0, 0, u"True", u"", u"")},
      {u"{\"coins\":1.5,\"gems\":null,\"Reason\":[\"x\"]}", makeBox(0, 0, 0, u"", u"", u"")},
      {u"{\"CODE\":2,\"Coins\":9,\"extra\":{\"code\":2}}", makeBox(0, 0, 0, u"", u"", u"")},
      {u"{\"code\":-1,\"coins\":-2147483648}", makeBox(-1, INT32_MIN, 0, u"", u"", u"")},
  };
  for (const auto& c : cases) {
    const auto box = readBox(c.json);
    ASSERT_TRUE(box) << toUtf8(c.json);
    EXPECT_EQ(box->code, c.expected.code) << toUtf8(c.json);
    EXPECT_EQ(box->coins, c.expected.coins) << toUtf8(c.json);
    EXPECT_EQ(box->gems, c.expected.gems) << toUtf8(c.json);
    EXPECT_EQ(box->skarmersIs, c.expected.skarmersIs) << toUtf8(c.json);
    EXPECT_EQ(box->skarmerName, c.expected.skarmerName) << toUtf8(c.json);
    EXPECT_EQ(box->Reason, c.expected.Reason) << toUtf8(c.json);
  }
}

TEST(RecordsJsonTest, AnObjectWithoutAUsableIdIsNoAccount) {
  // Were a missing ID left at its default, an error reply such as the first text would pass for an
  // account with ID 0.
  for (const char16_t* text : {u"{\"error\":\"upstream timeout\"}", u"{}", u"{\"id\":5,\"coins\":3}", u"{\"ID\":\"5\"}",
                               u"{\"ID\":4294967296}", u"{\"ID\":1.5}", u"{\"ID\":null}"})
    EXPECT_FALSE(readAccount(text)) << toUtf8(text);
}

TEST(RecordsJsonTest, AccountAndShopPartialRecords) {
  // A flag must be a JSON string: "True" is kept, while a bare true leaves Zuda empty.
  const auto account = readAccount(
      u"{\"ID\":7,\"coins\":\"12\",\"Pimi\":\"True\",\"Zuda\":true,"
      u"\"name\":null,\"code\":3}");
  ASSERT_TRUE(account);
  EXPECT_EQ(account->ID, 7);
  EXPECT_EQ(account->coins, 0);
  EXPECT_EQ(*account->flag(u"Pimi"), u"True");
  EXPECT_EQ(*account->flag(u"Zuda"), u"");
  EXPECT_EQ(account->name, u"");
  EXPECT_EQ(account->code, 3);

  const auto shop = readShop(u"{\"name\":\"Tarko\",\"code\":1.0,\"Reason\":\"\"}");
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->code, 0);
  EXPECT_EQ(shop->name, u"Tarko");
}

}  // namespace
}  // namespace skarm
