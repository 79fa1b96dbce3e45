// One hit volume of an attack, a child of its attacker: hurts the first fighter it touches,
// once, never its own attacker.
#pragma once

#include <cstdint>

#include "platform/engine/engine.h"

namespace skarm {

class Projectile : public ComponentOf<Projectile> {
 public:
  static constexpr const char* kTypeName = "Projectile";
  void visitFields(FieldVisitor& v) override;

  int32_t Damage = 0;        // written by the attack that made this copy
  bool isAttacking = false;  // armed from the copy's start until its first hit; listens to stays only then

  void start() override;
  void onTriggerStay(Object& other) override;

 private:
  void arm(bool armed);
};

}  // namespace skarm
