/*
 * Each frame this reads the joystick, or the input axes when none is set, tells the animator
 * whether the stick is held, and shifts the body by the result. The movement goes through the
 * CharacterController if the object has one and straight to the transform otherwise. No frame time
 * enters the sum, so the distance covered depends on the number of frames.
 */
#include "battle/logic_client_bot.h"

#include "battle/joystick.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/physics/character_controller.h"

namespace skarm {

void LogicClientBot::start() {
  // Both may come back null, which CharacterMove allows for. The joystick is not looked up here
  // and has to be set from outside.
  ch_controller = object().getComponent<CharacterController>();
  ch_animator = object().getComponent<Animator>();
}

void LogicClientBot::update() { CharacterMove(); }

void LogicClientBot::CharacterMove() {
  // Clears y too, which nothing below sets; a leftover y would otherwise go into the motion.
  moveVector = {0, 0, 0};
  moveVector.x = joystick ? joystick->Horizontal() : engine().input().getAxis("Horizontal");
  moveVector.z = joystick ? joystick->Vertical() : engine().input().getAxis("Vertical");
  // Leaving here keeps a resting body still, since the drift below would move it even with no
  // input. lastX and lastZ keep the last held direction.
  if (moveVector.x == 0 && moveVector.z == 0) {
    if (ch_animator) ch_animator->setBool("Move", false);
    return;
  }
  if (ch_animator) ch_animator->setBool("Move", true);
  // Stored before the drift is subtracted, so these hold the plain stick values.
  lastX = moveVector.x;
  lastZ = moveVector.z;
  // The mover's own drift: a held stick also pulls it one unit toward -x and -z each frame.
  moveVector.z -= 1;
  moveVector.x -= 1;
  // With the stick at x 0.5 and z 0, the drift makes this (-0.5, 0, -1).
  const Vec3 motion = moveVector * 1.0f;
  if (ch_controller) ch_controller->Move(motion);
  else object().transform().setPosition(object().transform().position() + motion);
}

void LogicClientBot::visitFields(FieldVisitor& v) {
  v.field("moveVector", moveVector);
  v.field("ch_animator", ch_animator);
  v.field("ch_controller", ch_controller);
  v.field("joystick", joystick);
  v.field("lastX", lastX);
  v.field("lastZ", lastZ);
}

}  // namespace skarm
