#include "shop/shop_components.h"

#include "platform/engine/component_registry.h"
#include "shop/character_load.h"
#include "shop/events_select.h"
#include "shop/icon_edit.h"
#include "shop/rotate_around.h"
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
  registry.add<IconEdit>()
      .action("EditIconZuda", &IconEdit::EditIconZuda)
      .action("EditIconVarla", &IconEdit::EditIconVarla)
      .action("EditIconTarko", &IconEdit::EditIconTarko)
      .action("EditIconTuvo", &IconEdit::EditIconTuvo)
      .action("EditIconQuenna", &IconEdit::EditIconQuenna)
      .action("EditIconRavik", &IconEdit::EditIconRavik)
      .action("EditIconPimi", &IconEdit::EditIconPimi)
      .action("EditIconKazo", &IconEdit::EditIconKazo)
      .action("EditIconTIKK", &IconEdit::EditIconTIKK);
  registry.add<SkarmerInMenu>();
  registry.add<RotateAround>();
}

}  // namespace skarm
