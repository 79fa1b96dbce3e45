// Varla's fighter extra: one shove along the world z axis at scene start.
#pragma once

#include "platform/engine/engine.h"

namespace skarm {

class CharacterController;

class AttackVarla : public ComponentOf<AttackVarla> {
 public:
  static constexpr const char* kTypeName = "AttackVarla";
  static constexpr Vec3 kShove{0.0f, 0.0f, 10.0f};

  Ref<Object> gunGeo;  // not read by the battle logic
  Ref<CharacterController> ch_controller;

  void start() override;
  void visitFields(FieldVisitor& v) override;
  void test();
};

}  // namespace skarm
