// The character shop's buy buttons: a purchase is an event report naming the slot; the server
// decides and answers with a shop record. A sale marks the character as owned and reveals it;
// a refusal shows the server's reason in a panel the player closes.
#pragma once

#include <string_view>

#include "core/records.h"
#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace skarm {

class Object;
class Text;

class BuyShopCharacter : public ComponentOf<BuyShopCharacter> {
 public:
  static constexpr const char* kTypeName = "BuyShopCharacter";

  // Set in the scene.
  Ref<Object> panelErrorBuy;
  Ref<Text> textError;

  UtilsMy utils;
  Shop shop;

  static constexpr int kBought = 0;
  static constexpr int kRefused = 1;

  void visitFields(FieldVisitor& v) override;

  // Button actions.
  void BuyCharacterSlot1();
  void BuyCharacterSlot2();
  void BuyCharacterSlot3();
  void ClosePanel();

  Routine slot1_buy();
  Routine slot2_buy();
  Routine slot3_buy();

 private:
  Routine buy(std::u16string_view slotValue);
};

}  // namespace skarm
