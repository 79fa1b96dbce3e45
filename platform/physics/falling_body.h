// Makes an object fall until it rests on a solid collider (a dropped coin lands on the ground).
// The object's own collider, if it has one, is the shape that lands; otherwise its origin does.
#pragma once

#include "platform/engine/component.h"

namespace skarm {

class FallingBody : public ComponentOf<FallingBody> {
 public:
  static constexpr const char* kTypeName = "FallingBody";
  void visitFields(FieldVisitor& v) override;

  float gravity = 9.81f;       // units per second squared, downward
  float maxFallSpeed = 50.0f;  // units per second
  float fallSpeed = 0.0f;      // current downward speed
  bool resting = false;        // on something solid this frame

  void update() override;
};

}  // namespace skarm
