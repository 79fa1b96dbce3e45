// The character shop's buy buttons: a purchase is an event report naming the slot; the server
// decides and answers with a shop record. A sale marks the character as owned and reveals it;
// a refusal shows the server's reason in a panel the player closes.
#pragma once

#include <optional>

#include <string_view>

#include "core/records.h"
#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/button_wait.h"

namespace skarm {

class Button;
class Object;
class Text;

class BuyShopCharacter : public ComponentOf<BuyShopCharacter> {
 public:
  static constexpr const char* kTypeName = "BuyShopCharacter";

  // Set in the scene.
  Ref<Object> panelErrorBuy;
  Ref<Text> textError;
  // The three buy buttons, which show a spinner while their purchase is on its way.
  Ref<Button> buttonBuy1, buttonBuy2, buttonBuy3;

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
  // The purchase keeps `paid` until its reply is in.
  Routine buy(std::u16string_view slotValue, std::optional<ButtonWait::Scope> paid);
  ButtonWait slotWaits_[3];
};

}  // namespace skarm
