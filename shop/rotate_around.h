// Spins its own object about its local z axis, a fixed amount per frame.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace skarm {

class RotateAround : public ComponentOf<RotateAround> {
 public:
  static constexpr const char* kTypeName = "RotateAround";
  static constexpr float kSpinFactor = 5.0f;  // degrees per frame per unit of speed

  float speed = 1.0f;

  void visitFields(FieldVisitor& v) override { v.field("speed", speed); }
  void update() override { object().transform().rotate(Vec3(0, 0, kSpinFactor * speed), Space::Self); }
};

}  // namespace skarm
