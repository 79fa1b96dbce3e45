#include "shop/buy_shop_character.h"

#include "boxes/box_result.h"
#include "boxes/box_scenes.h"
#include "boxes/ownership_flag.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "net/late_reply.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

void BuyShopCharacter::visitFields(FieldVisitor& v) {
  v.field("panelErrorBuy", panelErrorBuy);
  v.field("textError", textError);
  v.field("buttonBuy1", buttonBuy1);
  v.field("buttonBuy2", buttonBuy2);
  v.field("buttonBuy3", buttonBuy3);
}

// A second tap while the first purchase is on its way is not a second purchase.
void BuyShopCharacter::BuyCharacterSlot1() {
  if (!slotWaits_[0].inFlight()) startRoutine(slot1_buy());
}
void BuyShopCharacter::BuyCharacterSlot2() {
  if (!slotWaits_[1].inFlight()) startRoutine(slot2_buy());
}
void BuyShopCharacter::BuyCharacterSlot3() {
  if (!slotWaits_[2].inFlight()) startRoutine(slot3_buy());
}

void BuyShopCharacter::ClosePanel() {
  if (panelErrorBuy) panelErrorBuy->setActive(false);
}

Routine BuyShopCharacter::slot1_buy() { return buy(u"slot_1", slotWaits_[0].begin(buttonBuy1)); }
Routine BuyShopCharacter::slot2_buy() { return buy(u"slot_2", slotWaits_[1].begin(buttonBuy2)); }
Routine BuyShopCharacter::slot3_buy() { return buy(u"slot_3", slotWaits_[2].begin(buttonBuy3)); }

Routine BuyShopCharacter::buy(std::u16string_view slotValue, std::optional<ButtonWait::Scope> paid) {
  AnswerAwaiter<Shop> asked = requestBuyCharacter(engine(), slotValue);
  // Bought on the server even when this screen is gone before the reply.
  LateReply late(engine(), asked.wait.request, [utils = utils](Engine& e, std::u16string reply) {
    const Answer<Shop> sold = readShopReply(std::move(reply));
    if (!sold || sold->code != kBought) return std::u16string();
    StoredPrefs(prefStore(e), utils).setString(keys::NewSkarmer, sold->name);
    writeOwnershipFlag(prefStore(e), utils, sold->name, kOwned);
    return gotFighterNote(sold->name);
  });
  const Answer<Shop> received = co_await asked;
  late.taken();
  paid.reset();
  // A reply that is no shop record (nothing arrived) leaves the screen as it is.
  if (!received) co_return;
  shop = *received;
  if (shop.code == kBought) {
    // Persisting is left to the store's end-of-frame commit, as for the box results.
    StoredPrefs(prefStore(engine()), utils).setString(keys::NewSkarmer, shop.name);
    writeOwnershipFlag(prefStore(engine()), utils, shop.name, kOwned);
    engine().loadScene(scenes::CharactersDropped);
  } else if (shop.code == kRefused) {
    if (textError) textError->text = shop.Reason;
    if (panelErrorBuy) panelErrorBuy->setActive(true);
  }
  // Any other code: nothing to show.
}

}  // namespace skarm
