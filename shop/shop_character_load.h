// The character shop's three slots: when the screen starts, each slot asks the server which
// character it offers and at what price, shows that character's model in its own view (a
// render layer per slot) and writes the price on its buy button.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Object;
class Text;

class ShopCharacterLoad : public ComponentOf<ShopCharacterLoad> {
 public:
  static constexpr const char* kTypeName = "ShopCharacterLoad";

  // Set in the scene: the 13 showcase models in the order of the name table, and the price
  // labels of the three buy buttons.
  std::vector<Ref<Object>> skarmers;
  Ref<Text> buttonSlot1;
  Ref<Text> buttonSlot2;
  Ref<Text> buttonSlot3;
  // Under each slot's model: the name of the fighter on sale.
  Ref<Text> nameSlot1, nameSlot2, nameSlot3;

  // The render layers of the three slot views.
  static constexpr int kSlotLayers[3] = {8, 9, 10};

  void visitFields(FieldVisitor& v) override;
  void start() override;

  Routine slot1_check();
  Routine slot2_check();
  Routine slot3_check();

  // The model at the position the name table gives; null when the list is too short for it.
  Object* skarmerSelect(std::u16string_view skarmerName) const;
  static int positionOf(std::u16string_view skarmerName);
  static void changeLayerOfChildrens(Object& _object, int layerId);

  // Button action; does nothing.
  void Slot1By() {}

 private:
  Routine slotCheck(int slot, Ref<Text> priceLabel, Ref<Text> nameLabel);
};

}  // namespace skarm
