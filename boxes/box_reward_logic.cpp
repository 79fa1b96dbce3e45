/*
 * Credits the prize that a box reply left in the store and shows it. Starting the screen runs
 * dayPassed, which reads the box code, picks the picture and amount, and saves the new balance.
 * From then on update only waits for a touch to return to the shop.
 */
#include "boxes/box_reward_logic.h"

#include "boxes/box_result.h"
#include "boxes/box_scenes.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/store/store_system.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

// Plain 32-bit addition as the balances have always been added: past the largest balance it
// wraps, it does not stop. Done on unsigned values so the wrap is defined.
int32_t add32(int32_t a, int32_t b) {
  // For example, 2147483647 + 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

void BoxRewardLogic::visitFields(FieldVisitor& v) {
  v.field("gemsAll", gemsAll);
  v.field("gemsAl", gemsAl);
  v.field("coinsS", coinsS);
  v.field("textCoins", textCoins);
  v.field("spriteI", spriteI);
}

void BoxRewardLogic::start() { dayPassed(); }

void BoxRewardLogic::update() {
  if (engine().input().touchCount() > 0) engine().loadScene(scenes::Shop);
}

void BoxRewardLogic::showPicture(const Sprite& picture) {
  if (spriteI) spriteI->sprite = picture;
}

void BoxRewardLogic::dayPassed() {
  StoredPrefs prefs(prefStore(engine()), utils);
  // Only the two currency codes act; any other value leaves the picture, text and balances as they
  // were.
  const int32_t code = prefs.getInt(keys::BoxCode);
  if (code == box_codes::Gems) {
    gemsNew = prefs.getInt(keys::GemsNew);
    // The limit itself counts as small: 10 gems show gemsAl, 11 show gemsAll. With 40 gems stored,
    // a prize of 10 then saves "50".
    showPicture(gemsNew <= kSmallGemPrize ? gemsAl : gemsAll);
    gemss = prefs.getNumber(keys::Gems);
    if (textCoins) textCoins->text = formatInt(gemsNew);
    prefs.setString(keys::Gems, formatInt(add32(gemss, gemsNew)));
    prefs.save();
  }
  if (code == box_codes::Coins) {
    showPicture(coinsS);
    coinsNew = prefs.getInt(keys::CoinsNew);
    coinss = prefs.getNumber(keys::Coins);
    if (textCoins) textCoins->text = formatInt(coinsNew);
    prefs.setString(keys::Coins, formatInt(add32(coinss, coinsNew)));
    prefs.save();
  }
}

}  // namespace skarm
