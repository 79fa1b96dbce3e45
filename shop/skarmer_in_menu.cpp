/*
 * Turns one object about the world's vertical axis each frame, first by the first finger's drag,
 * then by the horizontal axis. Both go through turn(), which takes radians and does nothing
 * without an object.
 */
#include "shop/skarmer_in_menu.h"

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"

namespace skarm {

namespace {
constexpr Vec3 kDown{0, -1, 0};
constexpr float kRadToDeg = 57.29578f;
}  // namespace

void SkarmerInMenu::visitFields(FieldVisitor& v) {
  v.field("skarmer", skarmer);
  v.field("startPos", startPos);
  v.field("direction", direction);
  v.field("x", x);
}

void SkarmerInMenu::turn(float radians) {
  if (skarmer) skarmer->transform().rotate(kDown, radians * kRadToDeg, Space::World);
}

void SkarmerInMenu::update() {
  Input& input = engine().input();
  if (input.touchCount() > 0) {
    const Touch& touch = input.getTouch(0);
    if (touch.phase == TouchPhase::Began) {
      startPos = touch.position;
    } else if (touch.phase == TouchPhase::Moved) {
      // The whole distance from where the finger went down, not this frame's step.
      direction = touch.position - startPos;
      // A finger 100 pixels right of its start gives 100 * 0.04 = 4 degrees, held here in radians.
      x = direction.x * kDragFactor * kDegToRad;
      turn(x);
    }
  }
  x = input.getAxis("Horizontal") * kAxisFactor * kDegToRad;
  turn(x);
}

}  // namespace skarm
