/*
 * Checks the two fixed tables that the game looks things up in: the stored preference keys and the
 * character roster. The first tests ask findPrefKey for the type and ciphering of entries, using
 * the roster's account order for the character flags. The others compare the roster's lookups,
 * sizes and per-column places, because lists derived from those places rely on each one being used
 * once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/roster.h"
#include "core/store_keys.h"

namespace skarm {
namespace {

TEST(Catalogue, HoldsEveryCharacterFlagCipheredBothWays) {
  for (auto flagKey : accountCharacterOrder()) {
    const PrefKeySpec* entry = findPrefKey(flagKey);
    // A missing entry ends the test here, before the pointer is read.
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->keyCiphered);
    EXPECT_TRUE(entry->valueCiphered);
    EXPECT_EQ(entry->type, PrefType::String);
  }
}

// Name ciphering, value ciphering and type are separate properties, so each has its own list of
// keys. Trophies, for instance, is checked as an integer but is not among the plain names.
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
  // The set drops duplicates, so 13 entries left from 13 ids prove that they all differ.
  std::set<std::u16string_view> ids(battleIds().begin(), battleIds().end());
  EXPECT_EQ(ids.size(), 13u);
  for (auto id : battleIds()) EXPECT_NE(findByBattleId(id), nullptr);
  // A battle id need not be the flag key in lower case: kazobrown belongs to Kazo.
  EXPECT_EQ(findByBattleId(u"kazobrown")->flagKey, u"Kazo");
  EXPECT_EQ(findByBattleId(u"tikkvirus")->flagKey, u"Tikk");
  EXPECT_EQ(findByFlagKey(u"Tikk")->displayName, u"TIKK");
  EXPECT_EQ(findByFlagKey(u""), nullptr);
}

// A place typed twice, or one left out, would shuffle a controller's fields silently: every
// column's places run 0, 1, 2 ... without a gap, and its names and keys are all different.
TEST(Roster, EveryColumnsPlacesNamesAndKeysAreDistinct) {
  struct Column {
    const char* name;
    std::vector<int> places;
    std::span<const RosterListing> listing;
  };
  // Gathers the places of one or more listing columns and skips characters that are not listed.
  // The result follows roster order, not place order, so it is sorted before the check.
  auto places = [](std::initializer_list<Listing Character::*> members) {
    std::vector<int> out;
    for (const Character& c : roster())
      for (auto m : members)
        if ((c.*m).listed()) out.push_back((c.*m).place);
    return out;
  };
  // The plain columns hold only a number, and a negative one means that the character has no
  // place.
  auto plain = [](int8_t Character::*member) {
    std::vector<int> out;
    for (const Character& c : roster())
      if (c.*member >= 0) out.push_back(c.*member);
    return out;
  };
  // Base and variant figures share one run of showcase places, so both columns are joined before
  // the check for gaps.
  std::vector<int> showcase = plain(&Character::showcasePlace);
  for (int p : plain(&Character::variantShowcasePlace)) showcase.push_back(p);
  const Column columns[] = {
      {"models", places({&Character::model, &Character::variantModel}), modelListing()},
      {"reveal", places({&Character::revealModel}), revealListing()},
      {"choice", places({&Character::choiceButton}), choiceListing()},
      {"figures", places({&Character::menuFigure, &Character::variantMenuFigure}), menuFigureListing()},
      {"icons", places({&Character::menuIcon}), menuIconListing()},
      {"account", plain(&Character::accountPlace), {}},
      {"showcase", showcase, {}},
  };
  for (const Column& column : columns) {
    SCOPED_TRACE(column.name);
    std::vector<int> sorted = column.places;
    std::sort(sorted.begin(), sorted.end());
    // After sorting, one comparison finds both gaps and repeats: 0, 1, 1, 3 fails at index 2, and
    // 0, 2 fails at index 1.
    for (size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i], static_cast<int>(i));
    std::set<std::string_view> names;
    std::set<std::u16string_view> keys;
    for (const RosterListing& e : column.listing) {
      names.insert(e.name);
      keys.insert(e.key);
      EXPECT_FALSE(e.key.empty()) << e.name;
    }
    EXPECT_EQ(names.size(), column.listing.size());
    EXPECT_EQ(keys.size(), column.listing.size());
  }
  // A missing last place leaves no gap, so the loop above cannot notice it. These sizes can.
  EXPECT_EQ(modelListing().size(), battleIds().size());
  EXPECT_EQ(menuIconListing().size(), iconValues().size());
  EXPECT_EQ(showcaseBattleIds().size(), 13u);
  EXPECT_EQ(shopModelNames().size(), 12u);
}

}  // namespace
}  // namespace skarm
