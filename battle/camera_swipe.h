// Turns the battle camera about the vertical axis when a finger off the joystick swipes
// sideways, and with the horizontal keyboard axis.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Joystick;

class CameraSwipe : public ComponentOf<CameraSwipe> {
 public:
  static constexpr const char* kTypeName = "CameraSwipe";

  Vec2 startPos{0, 0};
  Vec2 direction{0, 0};
  Ref<Joystick> joystick;
  float x = 0;

  void update() override;
  void visitFields(FieldVisitor& v) override;
};

}  // namespace skarm
