#include "shop/shop_components.h"

#include "platform/engine/component_registry.h"
#include "shop/buy_shop_character.h"
#include "shop/promo_activate.h"
#include "shop/shop_character_load.h"

namespace skarm {

void registerShopComponents(ComponentRegistry& registry) {
  // The character shop and the promo codes.
  registry.add<ShopCharacterLoad>().action("Slot1By", &ShopCharacterLoad::Slot1By);
  registry.add<BuyShopCharacter>()
      .action("BuyCharacterSlot1", &BuyShopCharacter::BuyCharacterSlot1)
      .action("BuyCharacterSlot2", &BuyShopCharacter::BuyCharacterSlot2)
      .action("BuyCharacterSlot3", &BuyShopCharacter::BuyCharacterSlot3)
      .action("ClosePanel", &BuyShopCharacter::ClosePanel);
  registry.add<PromoActivate>().action("activatePromoB", &PromoActivate::activatePromoB);
}

}  // namespace skarm
