// A reward screen: shows the coins or gems a box has just paid and adds them to the stored
// balance once, when the screen starts; any touch then goes back to the shop. The two reward
// scenes run this same logic under their own class names (box_open_logic.h,
// box_open_big_logic.h) and differ only in their content.
#pragma once

#include <cstdint>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/graphics.h"
#include "platform/engine/ref.h"

namespace skarm {

class Image;
class Text;

class BoxRewardLogic : public Component {
 public:
  // Set in the scene.
  Sprite gemsAll;  // a gem prize of more than 10
  Sprite gemsAl;   // a gem prize of 10 or fewer
  Sprite coinsS;   // a coin prize
  Ref<Text> textCoins;
  Ref<Image> spriteI;

  int32_t coinsNew = 0;
  int32_t gemsNew = 0;
  int32_t coinss = 0;
  int32_t gemss = 0;
  UtilsMy utils;

  static constexpr int32_t kSmallGemPrize = 10;

  void visitFields(FieldVisitor& v) override;
  void start() override;
  void update() override;
  void dayPassed();

 private:
  void showPicture(const Sprite& picture);
};

}  // namespace skarm
