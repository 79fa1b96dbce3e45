/*
 * Turns pointer events on the background image into inputVector, which movers read through
 * Horizontal and Vertical. A press and a drag take the same path: the screen point becomes a
 * fraction of the background's size, is scaled and limited to length 1, and then places the knob.
 * Lifting the finger clears the vector, and from then on the engine's input axes answer instead.
 */
#include "battle/joystick.h"

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

void Joystick::start() { findImages(); }

// The knob is optional: without a child there is no knob to move, but the input still works.
void Joystick::findImages() {
  joystickBg = object().getComponent<Image>();
  joystick = object().childCount() > 0 ? object().child(0).getComponent<Image>() : nullptr;
}

// Handled as a drag, so a finger that presses and never moves already steers.
void Joystick::onPointerDown(const PointerEventData& event) { onDrag(event); }

void Joystick::onDrag(const PointerEventData& event) {
  // A press can come before this object's first frame (a finger already down at scene start).
  if (!joystickBg) findImages();
  // Both stay zero when the background has no RectTransform, and p also when the point can't be
  // converted; the input then becomes zero and the knob returns to its anchor.
  Vec2 p{0, 0};
  Vec2 size{0, 0};
  if (joystickBg) {
    RectTransform* bg = joystickBg->object().getComponent<RectTransform>();
    Vec2 local;
    if (bg) {
      const UiRect r = bg->rect();
      size = {r.width, r.height};
      // The size test keeps a background with no width or height from causing a division by zero.
      if (bg->screenPointToLocalPoint(event.position, event.pressEventCamera, local) && r.width != 0 && r.height != 0)
        p = {local.x / r.width, local.y / r.height};
    }
  }
  // Doubled because the edge lies half a size from the middle. With a width of 200 and local x 50,
  // p.x is 0.25, the input 0.5 and the knob offset 0.5 * 200 * 0.5 = 50, right under the finger.
  inputVector = {2 * p.x, 2 * p.y};
  // Only longer vectors are shortened, so a small tilt keeps its strength and a zero vector is
  // never normalized, which would divide by zero. For example, (1.2, 0.9) has length 1.5 and
  // becomes (0.8, 0.6).
  if (glm::length(inputVector) > 1.0f) inputVector = glm::normalize(inputVector);
  if (joystick)
    if (auto* knob = joystick->object().getComponent<RectTransform>())
      knob->anchoredPosition = {inputVector.x * size.x * 0.5f, inputVector.y * size.y * 0.5f};
}

void Joystick::onPointerUp(const PointerEventData&) {
  // Without this reset the last direction would stay held after the finger is gone.
  inputVector = {0, 0};
  if (joystick)
    if (auto* knob = joystick->object().getComponent<RectTransform>()) knob->anchoredPosition = {0, 0};
}

void Joystick::visitFields(FieldVisitor& v) {
  v.field("joystickBg", joystickBg);
  v.field("joystick", joystick);
  v.field("inputVector", inputVector);
}

// Each axis falls back on its own: a stick pushed straight up has x exactly 0, so the horizontal
// value still comes from the input axis.
float Joystick::Horizontal() const {
  return inputVector.x != 0 ? inputVector.x : engine().input().getAxis("Horizontal");
}

float Joystick::Vertical() const { return inputVector.y != 0 ? inputVector.y : engine().input().getAxis("Vertical"); }

}  // namespace skarm
