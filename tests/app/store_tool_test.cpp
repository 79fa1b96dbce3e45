// The store tool in-process: how entries in odd forms are shown, and what `set` refuses.
#include "app/store_tool.h"

#include <gtest/gtest.h>

#include "core/stored_prefs.h"
#include "core/utils_my.h"
#include "platform/store/pref_store.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

class StoreToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store = PrefStore::open(dir.file("prefs.sqlite3"), error);
    ASSERT_TRUE(store) << error;
  }
  test::TempDir dir;
  std::unique_ptr<PrefStore> store;
  UtilsMy utils;
};

TEST_F(StoreToolTest, EntriesInOddFormsAreShownWithoutLosingAny) {
  StoredPrefs prefs(*store);
  prefs.setString(u"coins", std::u16string(u"1\0\u00e9", 3));
  prefs.setString(u"GameMode", u"Lastfall");
  prefs.setInt(u"boxCode", 2);
  // A plain-key entry written under a ciphered key shows under its name; the right one
  // keeps the plain name and the other gets a mark.
  store->setString(utils.Cipher(u"music"), u"False");
  store->setString(u"music", u"True");
  // The wrong type under a catalogue key is shown as it is.
  store->setInt(utils.Cipher(u"gems"), 5);
  // Keys the game never writes stay as stored; a lone surrogate cannot go out as UTF-8.
  store->setString(u"stray", u"x");
  store->setString(std::u16string(1, char16_t(0xD800)), u"y");

  EXPECT_EQ(storeDumpJson(*store),
            "{\n"
            "  \"coins\": \"1\\u0000\u00e9\",\n"
            "  \"gems\": 5,\n"
            "  \"GameMode\": \"Lastfall\",\n"
            "  \"boxCode\": 2,\n"
            "  \"music\": \"True\",\n"
            "  \"music (2)\": \"False\",\n"
            "  \"stray\": \"x\",\n"
            "  \"\ufffd\": \"y\"\n"
            "}\n");

  const std::string raw = storeRawJson(*store);
  EXPECT_NE(raw.find("{\"key\": [55296], \"type\": \"string\", \"value\": [121]}"), std::string::npos) << raw;
  EXPECT_NE(raw.find("{\"key\": [98, 111, 120, 67, 111, 100, 101], \"type\": \"int\", \"value\": 2}"),
            std::string::npos)
      << raw;
}

TEST_F(StoreToolTest, SetWritesWithTheCatalogueEncodingAndRefusesWhatItCannotWrite) {
  std::string error;
  ASSERT_TRUE(storeSet(*store, "Tikk", "True", error)) << error;
  EXPECT_EQ(store->getString(utils.Cipher(u"Tikk")), utils.Cipher(u"True"));
  ASSERT_TRUE(storeSet(*store, "SkarmerBattle", "tikkvirus", error)) << error;
  EXPECT_EQ(store->getString(utils.Cipher(u"SkarmerBattle")), u"tikkvirus");
  ASSERT_TRUE(storeSet(*store, "sounds", "False", error)) << error;
  EXPECT_EQ(store->getString(u"sounds"), u"False");
  for (const char* good : {"2147483647", "-2147483648", "0"}) {
    ASSERT_TRUE(storeSet(*store, "coinsNew", good, error)) << good << ": " << error;
    EXPECT_EQ(std::to_string(store->getInt(u"coinsNew")), good);
  }
  EXPECT_FALSE(store->hasUnsavedChanges());

  for (const char* bad : {"2147483648", "-2147483649", "12a", "", " 1", "+1", "1.5"}) {
    EXPECT_FALSE(storeSet(*store, "trophies", bad, error)) << bad;
    EXPECT_NE(error.find("is not one"), std::string::npos) << error;
  }
  for (const char* unknown : {"", "token", "Tuvo", "kazobrown"}) {
    EXPECT_FALSE(storeSet(*store, unknown, "1", error)) << unknown;
    EXPECT_NE(error.find("not a store key"), std::string::npos) << error;
  }
  EXPECT_FALSE(store->hasKey(utils.Cipher(u"trophies")));
}

}  // namespace
}  // namespace skarm
