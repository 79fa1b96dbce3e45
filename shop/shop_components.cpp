/*
 * Makes the shop's component types known to a ComponentRegistry and gives the button actions their
 * names, so that a scene's buttons can reach them by string. Most actions are bound to a member
 * function; those of IconEdit come from the roster, one per character that has an action name.
 */
#include "shop/shop_components.h"

#include "core/roster.h"
#include "platform/engine/component_registry.h"
#include "shop/buy_shop_character.h"
#include "shop/character_load.h"
#include "shop/events_select.h"
#include "shop/icon_edit.h"
#include "shop/promo_activate.h"
#include "shop/rotate_around.h"
#include "shop/shop_character_load.h"
#include "shop/skarmer_in_menu.h"

namespace skarm {

void registerShopComponents(ComponentRegistry& registry) {
  // The player's choices and the menu's showcase.
  registry.add<CharacterLoad>();
  registry.add<EventsSelect>()
      .action("SelectCrystor", &EventsSelect::SelectCrystor)
      .action("SelectLastfall", &EventsSelect::SelectLastfall)
      .action("SelectSkarmBallBeach", &EventsSelect::SelectSkarmBallBeach)
      .action("SelectLastfall2", &EventsSelect::SelectLastfall2);
  auto iconEdit = registry.add<IconEdit>();
  // The lambda captures the iconValue rather than the loop's reference c, so each action keeps its
  // own icon. A character with an empty iconAction gets no action.
  for (const Character& c : roster())
    if (!c.iconAction.empty()) iconEdit.action(c.iconAction, [icon = c.iconValue](IconEdit& e) { e.edit(icon); });
  registry.add<SkarmerInMenu>();
  registry.add<RotateAround>();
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
