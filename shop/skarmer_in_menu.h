// Turns the menu's figure about the vertical axis under a dragging finger, and by the
// horizontal input axis, a fixed amount per frame.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Object;

class SkarmerInMenu : public ComponentOf<SkarmerInMenu> {
 public:
  static constexpr const char* kTypeName = "SkarmerInMenu";

  static constexpr float kDragFactor = 0.04f;  // degrees per frame per pixel from the touch start
  static constexpr float kAxisFactor = 1.5f;   // degrees per frame at full deflection
  static constexpr float kDegToRad = 0.017453292f;

  Ref<Object> skarmer;
  Vec2 startPos{0, 0};
  Vec2 direction{0, 0};
  float x = 0;

  void visitFields(FieldVisitor& v) override;
  void update() override;

 private:
  void turn(float radians);
};

}  // namespace skarm
