// The policy file, versions and dates, and the form reader.
#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "server/form.h"
#include "server/policy.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// The stream is a temporary, closed at the end of its statement, so the whole text is in the file
// before the loader opens it.
std::string writePolicy(const std::string& text) {
  auto dir = freshTempDir("policy");
  auto path = dir / "policy.toml";
  std::ofstream(path) << text;
  return path.string();
}

// Works in two halves. First the example is loaded over the defaults and compared with them field
// by field; then a short file is loaded over p, which already holds the example's values, to see
// which of them it replaces.
TEST(ServerPolicyFile, ExampleFileLoadsAndOverrides) {
  Policy p = Policy::defaults();
  std::string error;
  ASSERT_TRUE(loadPolicyFile(SKARM_SOURCE_DIR "/docs/policy.example.toml", p, error)) << error;
  // The example documents the defaults; it must not drift from them.
  const Policy d = Policy::defaults();
  Policy fromExample = Policy::defaults();
  fromExample.startCoins = -1;  // proves the file, not the starting value, set it
  ASSERT_TRUE(loadPolicyFile(SKARM_SOURCE_DIR "/docs/policy.example.toml", fromExample, error)) << error;
  EXPECT_EQ(fromExample.startCoins, d.startCoins);
  EXPECT_EQ(fromExample.minClientVersion, d.minClientVersion);
  // Tied fields are compared as one tuple, so a difference in any of them fails the check.
  EXPECT_EQ(std::tie(fromExample.startGems, fromExample.startTrophies, fromExample.startIcon),
            std::tie(d.startGems, d.startTrophies, d.startIcon));
  EXPECT_EQ(std::tie(fromExample.freeBoxSeconds, fromExample.bigBoxSeconds, fromExample.bigBoxGoldPrice,
                     fromExample.bigBoxGemsPrice),
            std::tie(d.freeBoxSeconds, d.bigBoxSeconds, d.bigBoxGoldPrice, d.bigBoxGemsPrice));
  for (auto [a, b] : {std::pair{fromExample.smallBox, d.smallBox}, std::pair{fromExample.bigBox, d.bigBox}}) {
    EXPECT_EQ(std::tie(a.coinsWeight, a.coinsMin, a.coinsMax, a.gemsWeight, a.gemsMin, a.gemsMax, a.characterWeight),
              std::tie(b.coinsWeight, b.coinsMin, b.coinsMax, b.gemsWeight, b.gemsMin, b.gemsMax, b.characterWeight));
  }
  EXPECT_EQ(fromExample.boxCharacters, d.boxCharacters);
  // The sizes must agree before the loop, which indexes both lists by the same position.
  ASSERT_EQ(fromExample.shopOffers.size(), d.shopOffers.size());
  for (size_t i = 0; i < d.shopOffers.size(); ++i) {
    EXPECT_EQ(fromExample.shopOffers[i].name, d.shopOffers[i].name);
    EXPECT_EQ(fromExample.shopOffers[i].price, d.shopOffers[i].price);
  }
  EXPECT_EQ(fromExample.shopRotationSeed, d.shopRotationSeed);
  EXPECT_EQ(fromExample.advertUnlockEnabled, d.advertUnlockEnabled);
  EXPECT_EQ(fromExample.advertUnlockCooldownSeconds, d.advertUnlockCooldownSeconds);
  EXPECT_EQ(fromExample.advertPrizeList, d.advertPrizeList);
  EXPECT_EQ(fromExample.trophyWinMinIntervalSeconds, d.trophyWinMinIntervalSeconds);
  EXPECT_EQ(std::tie(fromExample.httpThreads, fromExample.storeThreads, fromExample.storeQueue,
                     fromExample.maxBodyBytes, fromExample.maxFieldUnits, fromExample.createsPerHour),
            std::tie(d.httpThreads, d.storeThreads, d.storeQueue, d.maxBodyBytes, d.maxFieldUnits, d.createsPerHour));
  EXPECT_EQ(std::tie(fromExample.requestsPerSecond, fromExample.requestBurst, fromExample.accountRequestsPerSecond,
                     fromExample.accountBurst),
            std::tie(d.requestsPerSecond, d.requestBurst, d.accountRequestsPerSecond, d.accountBurst));
  ASSERT_EQ(fromExample.promos.size(), d.promos.size());
  EXPECT_EQ(fromExample.promos[0].code, d.promos[0].code);
  EXPECT_EQ(fromExample.promos[0].coins, d.promos[0].coins);

  // Gives only some of the keys, to show that a file is laid over the policy passed in and need
  // not be complete.
  ASSERT_TRUE(loadPolicyFile(writePolicy(R"(
min_client_version = "1.1"
[start]
coins = 5
icon = "Tuvo"
[boxes]
free_box_minutes = 30
gold_price = 900
characters = ["Zuda", "Nilo"]
[boxes.big]
character_weight = 0
[[shop.offer]]
name = "Zuda"
price = 10
[[shop.offer]]
name = "Tikk_Virus"
price = 20
[[shop.offer]]
name = "Nebb"
price = 30
[advert]
unlock_enabled = false
[limits]
requests_per_second = 2.5
[[promo]]
code = "NEW"
coins = 9
uses = 3
expires = "2028-02-29"
)"),
                             p, error))
      << error;
  EXPECT_EQ(p.minClientVersion, "1.1");
  EXPECT_EQ(p.startCoins, 5);
  EXPECT_EQ(p.startIcon, u"Tuvo");
  // The file speaks in minutes and the policy in seconds: 30 * 60 = 1800.
  EXPECT_EQ(p.freeBoxSeconds, 1800);
  EXPECT_EQ(p.bigBoxGoldPrice, 900);
  // A list in the file replaces the old one instead of adding to it: exactly the two names given
  // remain. The single promo below is held to the same rule.
  EXPECT_EQ(p.boxCharacters, (std::vector<std::u16string>{u"Zuda", u"Nilo"}));
  EXPECT_EQ(p.bigBox.characterWeight, 0);
  // Only the character weight was given for the big box, so its other weights must keep their
  // values.
  EXPECT_EQ(p.bigBox.coinsWeight, Policy::defaults().bigBox.coinsWeight);
  ASSERT_EQ(p.shopOffers.size(), 3u);
  EXPECT_EQ(p.shopOffers[1].name, u"Tikk_Virus");
  EXPECT_FALSE(p.advertUnlockEnabled);
  EXPECT_DOUBLE_EQ(p.requestsPerSecond, 2.5);
  ASSERT_EQ(p.promos.size(), 1u);
  EXPECT_EQ(p.promos[0].uses, 3);
}

// Each case pairs a bad file with a piece of text the error must contain, so the operator is led
// to the key or value at fault. The cases cover wrong types, values out of range, unknown keys and
// names, and rules that span several entries. Tikk and Tikk_Virus in one shop, for example, do not
// count as two different offers, although their names differ.
TEST(ServerPolicyFile, BadFilesAreRefusedWithTheReasonAndChangeNothing) {
  struct Case {
    const char* text;
    const char* mentions;
  } cases[] = {
      {"min_client_version = 3", "min_client_version"},
      {"min_client_version = \"one\"", "min_client_version"},
      {"[start]\ncoins = -1", "start.coins"},
      {"[start]\nicon = \"Nebb\"", "start.icon"},
      {"[boxes]\nfree_box_mins = 3", "free_box_mins"},
      {"[boxes]\ncharacters = [\"Bob\"]", "Bob"},
      {"[boxes.box]\ncoins_min = 50\ncoins_max = 10", "boxes.box"},
      {"[boxes.box]\ncoins_weight = 0\ngems_weight = 0\ncharacter_weight = 0", "weights"},
      {"[[shop.offer]]\nname = \"Zuda\"\nprice = 1\n[[shop.offer]]\nname = \"Zuda\"\nprice = 2\n[[shop.offer]]\nname = "
       "\"Nilo\"\nprice = 3",
       "three different"},
      {"[[shop.offer]]\nname = \"Tikk\"\nprice = 1\n[[shop.offer]]\nname = \"Tikk_Virus\"\nprice = "
       "2\n[[shop.offer]]\nname = \"Nilo\"\nprice = 3",
       "three different"},
      {"[[shop.offer]]\nname = \"Robot\"\nprice = 1", "flag key"},
      {"[[shop.offer]]\nname = \"Kazo\"\nprice = 400", "\"Kazo\" cannot be offered: the game's shop has no model"},
      {"[[promo]]\ncode = \"X\"\ncoins = 5\nexpires = \"2027-02-30\"", "YYYY-MM-DD"},
      {"[[promo]]\ncode = \"\"\ncoins = 5", "non-empty code"},
      {"[limits]\nhttp_threads = -1", "http_threads"},
      {"[limits]\nstore_threads = -1", "store_threads"},
      {"[limits]\nhttp_threads = 4.0", "http_threads"},
      {"[start]\ncoins = 1e300", "start.coins"},  // no float is taken for an integer, however large
      {"this is = not toml [", "policy file"},
  };
  for (const auto& c : cases) {
    // A new policy for each case, so that one case cannot hide or cause a change seen in another.
    Policy p = Policy::defaults();
    std::string error;
    EXPECT_FALSE(loadPolicyFile(writePolicy(c.text), p, error)) << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
    // The starting coins and the number of offers are sampled to show that a refused file left the
    // policy as it was, even where the bad key sits in the very section that sets them.
    EXPECT_EQ(p.startCoins, Policy::defaults().startCoins);
    EXPECT_EQ(p.shopOffers.size(), Policy::defaults().shopOffers.size());
  }
  Policy p = Policy::defaults();
  std::string error;
  // A path that cannot be opened is an error with a reason, not a silent return to the defaults.
  EXPECT_FALSE(loadPolicyFile("/nonexistent/policy.toml", p, error));
  EXPECT_FALSE(error.empty());
}

// Parts are compared as numbers, so 1.9 is below 1.10, and a missing part counts as zero, so 1 is
// not below 1.0. A version that does not parse is below the minimum: letters, an empty part, a
// sign, or a number as long as 99999999999. With an empty minimum, 1.0 is not below it.
TEST(ServerVersions, DottedNumbersCompareNumerically) {
  struct Case {
    const char* version;
    const char* minimum;
    bool below;
  } cases[] = {
      {"1.0", "1.0", false},  {"1", "1.0", false}, {"1.0", "1.0.1", true},       {"1.9", "1.10", true},
      {"2.0", "1.10", false}, {"", "1.0", true},   {"1.0a", "1.0", true},        {"1..0", "1.0", true},
      {"-1", "1.0", true},    {"1.0", "", false},  {"99999999999", "1.0", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(versionBelow(c.version, c.minimum), c.below) << c.version << " vs " << c.minimum;
}

TEST(ServerExpiryDates, CalendarChecked) {
  int64_t end = 0;
  ASSERT_TRUE(parseExpiryDate("1970-01-01", end));
  // The result is the first second after the named day, in UTC, so a code still works throughout
  // its last day: the first day of 1970 ends at 86400.
  EXPECT_EQ(end, 86400);
  ASSERT_TRUE(parseExpiryDate("2027-01-14", end));
  // 1,800,000,000 is 08:00 UTC on 15 January 2027; eight hours earlier is the midnight that ends
  // the 14th.
  EXPECT_EQ(end, 1'800'000'000 - 8 * 3600);
  // 2028 is a leap year, so this day exists; the same day in 2027 is the first of the refused
  // dates below.
  EXPECT_TRUE(parseExpiryDate("2028-02-29", end));
  // Besides impossible days and months, the shape is fixed: four, two and two digits with hyphens
  // between. A short month, a two-digit year, slashes or a plus sign are refused.
  for (const char* bad :
       {"2027-02-29", "2027-13-01", "2027-00-10", "2027-1-10", "27-01-10", "2027/01/10", "2027-01-1x", "+027-01-10"})
    EXPECT_FALSE(parseExpiryDate(bad, end)) << bad;
}

TEST(ServerFormBody, FieldsKeepTheirOrderAndBytes) {
  auto form = parseForm("Token=abc&event=%00%1F%7E&value=a+b%2Bc&empty=&noequals&Token=second");
  ASSERT_TRUE(form);
  // Empty values, a name without an equals sign and the repeated name each count as a field of
  // their own.
  ASSERT_EQ(form->fields.size(), 6u);
  // The length is given because the text starts with a zero byte, which would otherwise end the
  // literal at once.
  EXPECT_EQ(form->fields[1].second, std::string("\0\x1f~", 3));
  // A bare plus is a space, and an encoded %2B is a real plus.
  EXPECT_EQ(form->fields[2].second, "a b+c");
  EXPECT_EQ(*form->find("Token"), "abc");  // the first of a repeated field wins
  EXPECT_EQ(*form->find("empty"), "");
  EXPECT_EQ(*form->find("noequals"), "");
  // A missing field is null, while an empty one points to an empty string, so callers can tell the
  // two apart.
  EXPECT_EQ(form->find("missing"), nullptr);
  // An escape needs two hex digits, in a name as well as in a value; otherwise the whole body is
  // refused.
  for (const char* bad : {"a=%", "a=%4", "a=%zz", "%g0=1"}) EXPECT_FALSE(parseForm(bad)) << bad;
  EXPECT_TRUE(parseForm("")->fields.empty());
  // What the game's form encoder produces comes back unchanged.
  std::string bytes;
  // Every ASCII character, including zero and the form's own separators, which would split or
  // alter the field if the encoder let them through bare.
  for (int c = 0; c < 128; ++c) bytes += static_cast<char>(c);
  bytes += "\xC3\xA9\xE2\x80\xAE\xEF\xBF\xBF\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";  // up to U+10FFFF
  EXPECT_EQ(*parseForm(encodeForm({{"k", bytes}}))->find("k"), bytes);
}

TEST(ServerFormBody, FieldsThatAreNotUtf8AreMalformed) {
  // In turn: a byte that never occurs in UTF-8, a sequence cut short, a wrong second byte, two
  // overlong forms, a surrogate, a value above U+10FFFF and a five-byte form. The last three put
  // bad bytes in a name, in a later field and in the body unescaped.
  for (const char* bad : {"a=%FF", "a=%C3", "a=%C3%28", "a=%C0%80", "a=%E0%80%80", "a=%ED%A0%80", "a=%F4%90%80%80",
                          "a=%F8%88%80%80%80", "%FF=1", "a=ok&b=%80", "a=\xC3"})
    EXPECT_FALSE(parseForm(bad)) << bad;
}

}  // namespace
}  // namespace skarm::server::testing
