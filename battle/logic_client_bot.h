// A plain joystick mover: shifts its body every frame the stick is held, never turning it.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Animator;
class CharacterController;
class Joystick;

class LogicClientBot : public ComponentOf<LogicClientBot> {
 public:
  static constexpr const char* kTypeName = "LogicClientBot";

  Vec3 moveVector{0, 0, 0};
  Ref<Animator> ch_animator;
  Ref<CharacterController> ch_controller;
  Ref<Joystick> joystick;
  float lastX = 0;
  float lastZ = 0;

  void start() override;
  void update() override;
  void visitFields(FieldVisitor& v) override;

  void CharacterMove();
};

}  // namespace skarm
