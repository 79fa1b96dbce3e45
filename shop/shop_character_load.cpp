#include "shop/shop_character_load.h"

#include <string>

#include "core/roster.h"
#include "net/server_requests.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

// The scene's showcase models stand in the order of the roster's shop names, with one model
// of the scene's own at position 3, which no name leads to.
constexpr int kSceneOwnPosition = 3;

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
  const auto names = shopModelNames();
  for (size_t i = 0; i < names.size(); ++i) {
    const int position = static_cast<int>(i);
    if (names[i] == skarmerName) return position < kSceneOwnPosition ? position : position + 1;
  }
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
