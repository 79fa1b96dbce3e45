// The reward screens: the prize the box left in the store, shown and added to the balance
// once at the start; any touch then goes back to the shop. Both classes run the same logic.
#include <gtest/gtest.h>

#include "boxes/box_open_big_logic.h"
#include "boxes/box_open_logic.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

// The pictures differ only in name, and the checks compare only the sprite's name. kGemsAll is the
// one expected for larger gem prizes and kGemsAl the one for smaller.
const Sprite kGemsAll{"reward/gems_many", {256, 256}};
const Sprite kGemsAl{"reward/gems_few", {256, 256}};
const Sprite kCoins{"reward/coins", {256, 256}};
const Sprite kEditor{"reward/editor", {256, 256}};

// One row gives the store before the screen opens and the screen and balances expected afterwards.
// Because -1 marks an absent prize, a stored prize of exactly -1 cannot be tested here; other
// negative prizes can.
struct RewardCase {
  const char* what;
  int boxCode, coinsNew, gemsNew;  // -1: not stored
  std::u16string coins, gems;      // stored balances as plain text; u"-": absent
  std::string picture;             // the image's picture afterwards
  std::u16string label;
  std::u16string coinsAfter, gemsAfter;
};

template <class Logic>
class RewardScreen : public ControllerTest {
 protected:
  // The fresh store must come first, since the preferences are written into it. The scene is built
  // last, so the logic finds the case's values when it starts.
  void enter(const RewardCase& c) {
    freshStore();
    StoredPrefs p = prefs();
    if (c.boxCode >= 0) p.setInt(keys::BoxCode, c.boxCode);
    if (c.coinsNew != -1) p.setInt(keys::CoinsNew, c.coinsNew);
    if (c.gemsNew != -1) p.setInt(keys::GemsNew, c.gemsNew);
    if (c.coins != u"-") p.setString(keys::Coins, c.coins);
    if (c.gems != u"-") p.setString(keys::Gems, c.gems);
    build();
  }
  // Builds the screen over whatever store is in place, so a test can call it again to enter a
  // second time with the balances kept. The picture and text start with editor values, which show
  // through when the logic leaves them alone.
  void build() {
    stage([this](Engine& e) {
      Image& picture = e.createObject("Prize").addComponent<Image>();
      picture.sprite = kEditor;
      Text& text = e.createObject("Amount").addComponent<Text>();
      text.text = u"editor";
      Logic& logic = e.createObject("Logic").template addComponent<Logic>();
      logic.gemsAll = kGemsAll;
      logic.gemsAl = kGemsAl;
      logic.coinsS = kCoins;
      logic.textCoins = text;
      logic.spriteI = picture;
      this->image = picture;
      this->label = text;
    });
  }
  // Each case starts from a store of its own, so an entry a case does not set is absent.
  void freshStore() {
    std::string error;
    // The counter gives each case its own file name, so no case opens the entries of an earlier
    // one.
    auto next = PrefStore::open(dir.file("case" + std::to_string(++stores_) + ".sqlite3"), error);
    ASSERT_TRUE(next) << error;
    // The engine is pointed at the new store before the old one is released on the next line, so
    // it never holds a destroyed store. Moving the pointer leaves the store itself at the same
    // address.
    engine.system<StoreSystem>()->setStore(*next);
    store = std::move(next);
  }
  // Absence is reported in the table's own notation, so a balance that was never written differs
  // from one written as 0.
  std::u16string stored(std::u16string_view key) const { return prefs().hasKey(key) ? prefs().getString(key) : u"-"; }
  Ref<Image> image;
  Ref<Text> label;
  int stores_ = 0;
};

// The picture changes between 10 and 11 gems. Code 0 credits coins only: 50 coins on 10 give 60
// while the 7 gems are ignored. A missing code acts as 0 and writes a coin balance of 0, but
// leaves the gem entry absent. The text 4294967296 does not fit, so 6 gems are added to 0.
const RewardCase kCases[] = {
    {"10 gems: the small picture", 1, 0, 10, u"5", u"3", "reward/gems_few", u"10", u"5", u"13"},
    {"11 gems: the big picture", 1, 0, 11, u"5", u"3", "reward/gems_many", u"11", u"5", u"14"},
    {"0 gems: the small picture", 1, 0, 0, u"5", u"3", "reward/gems_few", u"0", u"5", u"3"},
    {"negative gems lower the balance", 1, 0, -4, u"5", u"3", "reward/gems_few", u"-4", u"5", u"-1"},
    {"120 coins on 300", 0, 120, 0, u"300", u"3", "reward/coins", u"120", u"420", u"3"},
    {"coins only, whatever the gems", 0, 50, 7, u"10", u"3", "reward/coins", u"50", u"60", u"3"},
    {"negative coins lower the balance", 0, -30, 0, u"100", u"-", "reward/coins", u"-30", u"70", u"-"},
    {"an unreadable balance counts as 0", 0, 25, 0, u"lots", u"-", "reward/coins", u"25", u"25", u"-"},
    {"a balance beyond 32 bits counts as 0", 1, 0, 6, u"-", u"4294967296", "reward/gems_few", u"6", u"-", u"6"},
    {"nothing stored: a coin prize of 0", -1, -1, -1, u"-", u"-", "reward/coins", u"0", u"0", u"-"},
    {"a character result shows and credits nothing", 2, 10, 10, u"7", u"7", "reward/editor", u"editor", u"7", u"7"},
    {"an unknown code shows and credits nothing", 9, 10, 10, u"7", u"7", "reward/editor", u"editor", u"7", u"7"},
    // Balances add as 32-bit integers and wrap at the top, as they always have.
    {"32-bit addition wraps", 0, 1, 0, u"2147483647", u"-", "reward/coins", u"1", u"-2147483648", u"-"},
};

using Logics = ::testing::Types<BoxOpenLogic, BoxOpenBigLogic>;
TYPED_TEST_SUITE(RewardScreen, Logics);

TYPED_TEST(RewardScreen, CreditsThePrizeOnce) {
  for (const RewardCase& c : kCases) {
    SCOPED_TRACE(c.what);
    this->enter(c);
    // Several frames show that the credit is not repeated in each one: 120 coins on 300 must give
    // 420, not 660.
    this->runFrames(3);
    EXPECT_EQ(this->image->sprite.name, c.picture);
    EXPECT_EQ(toUtf8(this->label->text), toUtf8(c.label));
    EXPECT_EQ(toUtf8(this->stored(keys::Coins)), toUtf8(c.coinsAfter));
    EXPECT_EQ(toUtf8(this->stored(keys::Gems)), toUtf8(c.gemsAfter));
    EXPECT_EQ(this->engine.activeSceneName(), "Stage");
  }
}

TYPED_TEST(RewardScreen, EnteringAgainCreditsTheSamePrizeAgain) {
  this->enter({"", 0, 120, 0, u"300", u"-", "", u"", u"", u""});
  this->runFrames(1);
  // The store is not renewed here, so the second entry finds the prize still there: 300 + 120 =
  // 420, then 420 + 120 = 540.
  this->build();
  this->runFrames(1);
  EXPECT_EQ(toUtf8(this->stored(keys::Coins)), "540");
  EXPECT_EQ(this->prefs().getInt(keys::CoinsNew), 120) << "the prize keys are never cleared";
}

TYPED_TEST(RewardScreen, ATouchReturnsToTheShopAfterTheCredit) {
  this->enter({"", 1, 0, 3, u"-", u"2", "", u"", u"", u""});
  // Without a touch the screen stays open however many frames pass, so the change of scene below
  // is due to the touch.
  this->runFrames(5);
  EXPECT_EQ(this->engine.activeSceneName(), "Stage");
  this->holdTouch();
  EXPECT_TRUE(this->reachesScene("ShopScene", 3));
  EXPECT_EQ(toUtf8(this->stored(keys::Gems)), "5");
}

TYPED_TEST(RewardScreen, ATouchHeldWhileTheSceneLoadsLeavesOnTheFirstFrame) {
  this->holdTouch();
  // This frame runs before the screen exists, so the logic meets a finger that is already down. It
  // must still add 15 to 1 before it leaves.
  this->runFrames(1);
  this->enter({"", 0, 15, 0, u"1", u"-", "", u"", u"", u""});
  this->runFrames(1);
  EXPECT_EQ(this->engine.activeSceneName(), "ShopScene");
  EXPECT_EQ(toUtf8(this->stored(keys::Coins)), "16") << "credited before leaving";
}

}  // namespace
}  // namespace skarm::test
