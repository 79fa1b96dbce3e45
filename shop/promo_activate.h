// The promo code screen: the typed code goes to the server with the account token; a grant
// is added to the stored coins and shows the success mark, a refusal the error mark.
#pragma once

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "platform/ui/button_wait.h"

namespace skarm {

class Button;
class InputField;
class Object;

class PromoActivate : public ComponentOf<PromoActivate> {
 public:
  static constexpr const char* kTypeName = "PromoActivate";

  // Set in the scene.
  Ref<InputField> input;
  Ref<Object> errorPromo;
  Ref<Object> promoA;
  Ref<Button> redeemButton;  // shows a spinner while the code is on its way

  UtilsMy utils;

  void visitFields(FieldVisitor& v) override;

  // Button action of the redeem button.
  void activatePromoB();
  Routine activatePromo();

 private:
  ButtonWait wait_;
};

}  // namespace skarm
