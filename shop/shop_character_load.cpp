#include "shop/shop_character_load.h"

#include <array>
#include <string>
#include <utility>

#include "core/protocol.h"
#include "core/roster.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

// Position 3 is the scene's own; no name leads there.
constexpr std::array<std::pair<std::u16string_view, int>, 12> kPositions{{
    {u"Tikk", 0},
    {u"Ravik", 1},
    {u"Tarko", 2},
    {u"Pimi", 4},
    {u"Varla", 5},
    {u"Tikk_Virus", 6},
    {u"Zuda", 7},
    {u"Quenna", 8},
    {u"Nilo", 9},
    {u"Ozzi", 10},
    {u"Nebb", 11},
    {u"Gorv", 12},
}};

}  // namespace

void ShopCharacterLoad::visitFields(FieldVisitor& v) {
  v.field("skarmers", skarmers);
  v.field("buttonSlot1", buttonSlot1);
  v.field("buttonSlot2", buttonSlot2);
  v.field("buttonSlot3", buttonSlot3);
  v.field("nameSlot1", nameSlot1);
  v.field("nameSlot2", nameSlot2);
  v.field("nameSlot3", nameSlot3);
}

void ShopCharacterLoad::start() {
  // All three go out in this frame, in slot order; their replies come in whatever order.
  startRoutine(slot1_check());
  startRoutine(slot2_check());
  startRoutine(slot3_check());
}

Routine ShopCharacterLoad::slot1_check() { return slotCheck(1, buttonSlot1, nameSlot1); }
Routine ShopCharacterLoad::slot2_check() { return slotCheck(2, buttonSlot2, nameSlot2); }
Routine ShopCharacterLoad::slot3_check() { return slotCheck(3, buttonSlot3, nameSlot3); }

int ShopCharacterLoad::positionOf(std::u16string_view skarmerName) {
  for (const auto& [name, position] : kPositions)
    if (name == skarmerName) return position;
  return 0;
}

Object* ShopCharacterLoad::skarmerSelect(std::u16string_view skarmerName) const {
  const size_t position = static_cast<size_t>(positionOf(skarmerName));
  return position < skarmers.size() ? skarmers[position].get() : nullptr;
}

void ShopCharacterLoad::changeLayerOfChildrens(Object& _object, int layerId) {
  for (const auto& child : _object.children()) {
    child->setLayer(layerId);
    changeLayerOfChildrens(*child, layerId);
  }
}

Routine ShopCharacterLoad::slotCheck(int slot, Ref<Text> priceLabel, Ref<Text> nameLabel) {
  const int layer = kSlotLayers[slot - 1];
  const Answer<std::u16string> offer = co_await requestSlotName(engine(), slot);
  const std::u16string& name = offer.reply();
  // One model serves every slot that names it, so it ends up in the slot whose reply came
  // last: the offers are three different characters, and the server keeps it that way.
  if (Object* model = skarmerSelect(name)) {
    changeLayerOfChildrens(*model, layer);
    model->setActive(true);
    model->setLayer(layer);
  }
  const Character* onSale = findByFlagKey(name == kTikkVirusShopName ? u"Tikk" : std::u16string_view(name));
  if (nameLabel && onSale) nameLabel->text = std::u16string(onSale->displayName);
  // The price is shown as the server sends it.
  const Answer<std::u16string> price = co_await requestSlotCost(engine(), slot);
  if (priceLabel) priceLabel->text = price.reply() + u" coins";
}

}  // namespace skarm
