#include <gtest/gtest.h>

#include <set>

#include "core/roster.h"
#include "core/store_keys.h"

namespace skarm {
namespace {

TEST(Catalogue, HoldsEveryCharacterFlagCipheredBothWays) {
  for (auto flagKey : accountCharacterOrder()) {
    const PrefKeySpec* entry = findPrefKey(flagKey);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->keyCiphered);
    EXPECT_TRUE(entry->valueCiphered);
    EXPECT_EQ(entry->type, PrefType::String);
  }
}

TEST(Catalogue, PlainKeysAndIntegerEntries) {
  for (auto name : {keys::BoxCode, keys::CoinsNew, keys::GemsNew, keys::Reason, keys::Music, keys::Sounds})
    EXPECT_FALSE(findPrefKey(name)->keyCiphered);
  for (auto name : {keys::Trophies, keys::BoxCode, keys::CoinsNew, keys::GemsNew})
    EXPECT_EQ(findPrefKey(name)->type, PrefType::Int);
  for (auto name : {keys::Token, keys::GameMode, keys::SkarmerBattle, keys::NewSkarmer})
    EXPECT_FALSE(findPrefKey(name)->valueCiphered);
  EXPECT_EQ(findPrefKey(u"nothing"), nullptr);
}

TEST(Roster, NameFormsAreConsistent) {
  EXPECT_EQ(roster().size(), 13u);
  EXPECT_EQ(accountCharacterOrder().size(), 12u);
  EXPECT_EQ(iconValues().size(), 9u);
  EXPECT_EQ(battleIds().size(), 13u);
  std::set<std::u16string_view> ids(battleIds().begin(), battleIds().end());
  EXPECT_EQ(ids.size(), 13u);
  for (auto id : battleIds()) EXPECT_NE(findByBattleId(id), nullptr);
  EXPECT_EQ(findByBattleId(u"kazobrown")->flagKey, u"Kazo");
  EXPECT_EQ(findByBattleId(u"tikkvirus")->flagKey, u"Tikk");
  EXPECT_EQ(findByFlagKey(u"Tikk")->displayName, u"TIKK");
  EXPECT_EQ(findByFlagKey(u""), nullptr);
}

}  // namespace
}  // namespace skarm
