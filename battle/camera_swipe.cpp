#include "battle/camera_swipe.h"

#include "battle/joystick.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace skarm {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kRadToDeg = 57.29577951f;
constexpr Vec3 kDown{0, -1, 0};
}  // namespace

void CameraSwipe::update() {
  Input& input = engine().input();
  Transform& t = object().transform();
  if (input.touchCount() > 0) {
    const Touch& touch = input.getTouch(0);
    if (touch.phase == TouchPhase::Began) {
      startPos = touch.position;
    } else if (touch.phase == TouchPhase::Moved) {
      // Measured from where the finger went down, not from the last frame: a long swipe
      // keeps turning faster while it keeps moving.
      direction = touch.position - startPos;
      x = direction.x * -0.08f * kDegToRad;
      const bool stickIdle = !joystick || (joystick->Horizontal() == 0 && joystick->Vertical() == 0);
      if (stickIdle) t.rotate(kDown, x * kRadToDeg, Space::World);
    }
  }
  x = input.getAxis("Horizontal") * -3.0f * kDegToRad;
  t.rotate(kDown, x * kRadToDeg, Space::World);
}

void CameraSwipe::visitFields(FieldVisitor& v) {
  v.field("startPos", startPos);
  v.field("direction", direction);
  v.field("joystick", joystick);
  v.field("x", x);
}

}  // namespace skarm
