// A fighter's hit points, the small bar with its number above the fighter, and death.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"

namespace skarm {

class Health : public ComponentOf<Health> {
 public:
  static constexpr const char* kTypeName = "Health";
  // After the fighter's own controllers, so the hero sees hp at or below 0 before the
  // fighter is switched off.
  static constexpr int kExecutionOrder = 10;

  // Full bar, in the bar object's own units; the number sits in the child "hpText".
  static constexpr float kBarWidth = 0.95f;
  static constexpr float kBarHeight = 0.27f;
  static constexpr float kBarSlide = 1.05f;

  Ref<Object> reward;  // template copied where the fighter dies
  Ref<Object> hpBar;   // must have the children "hp_bar_green" and "hpText"
  int32_t maximumHp = 100;
  int32_t hp = 100;  // lowered by projectiles; maximumHp at scene start
  Ref<SpriteRenderer> _hpBarGreen;
  Ref<TextMesh> _hpText;

  int executionOrder() const override { return kExecutionOrder; }
  void start() override;
  void update() override;
  void visitFields(FieldVisitor& v) override;

  void Kick(int32_t damage);
  void OnDead();

 private:
  // What the label last got, so that a frame without a hit writes (and allocates) nothing.
  const TextMesh* shownOn_ = nullptr;
  int32_t shownHp_ = 0, shownMaximum_ = 0;
};

}  // namespace skarm
