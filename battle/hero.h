// The player's fighter: moves and turns it from the joystick, runs the coin hunt and ends the
// battle (no bot left: won; no hit points left: lost), paying or taking trophies.
#pragma once

#include <cstdint>
#include <string>

#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Animator;
class Attack;
class CharacterController;
class Health;
class Joystick;
class Object;
class Text;

class hero : public ComponentOf<hero> {
 public:
  static constexpr const char* kTypeName = "hero";

  // Before Health (+10), so a fighter at 0 hit points is seen before it is switched off.
  static constexpr int kExecutionOrder = -10;
  int executionOrder() const override { return kExecutionOrder; }

  Ref<Animator> ch_animator;
  Ref<Text> money;
  float speedMove = 0.15f;
  Ref<Joystick> joystick;
  Vec3 moveVector{0, 0, 0};
  int32_t coins = 0;
  Ref<Object> coinsGeo;
  Ref<Object> coinsTemplate;
  UtilsMy utils;
  Ref<CharacterController> ch_controller;
  Ref<Object> MainCamera;
  std::u16string nameCoins;
  int32_t moneyCount = 0;
  int32_t botsCount = 0;
  bool isLoaded = false;
  Ref<Health> health;
  Ref<Attack> attack;

  void start() override;
  void update() override;
  void onCollisionEnter(Object& other) override;
  void visitFields(FieldVisitor& v) override;

  void CharacterMove();
  void GetBotsCount();
  void SpawnMoney();
  Routine SendEvent(std::u16string eventName, std::u16string value);

 private:
  void checkBattleEnd();
  void finishBattle(bool won);
  void pickUpCoin(Object& coin);
};

}  // namespace skarm
