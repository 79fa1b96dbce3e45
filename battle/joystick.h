// The on-screen touch joystick: a finger on the background image becomes a two-axis input
// inside the unit circle, and the knob follows it. Untouched, the keyboard or gamepad axes
// speak instead.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"
#include "platform/ui/elements.h"

namespace skarm {

class Joystick : public ComponentOf<Joystick>, public PointerDownHandler, public DragHandler, public PointerUpHandler {
 public:
  static constexpr const char* kTypeName = "Joystick";

  void start() override;
  void onPointerDown(const PointerEventData& event) override;
  void onDrag(const PointerEventData& event) override;
  void onPointerUp(const PointerEventData& event) override;
  void visitFields(FieldVisitor& v) override;

  float Horizontal() const;
  float Vertical() const;

  // For whoever draws or checks the stick.
  Vec2 currentInput() const { return inputVector; }

 private:
  void findImages();

  Ref<Image> joystickBg;  // the background, on this object
  Ref<Image> joystick;    // the knob, this object's first child
  Vec2 inputVector{0, 0};
};

}  // namespace skarm
