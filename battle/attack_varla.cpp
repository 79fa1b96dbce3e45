/*
 * Looks up the fighter's CharacterController at start, then moves it by kShove; on an object
 * without one the shove is skipped.
 */
#include "battle/attack_varla.h"

#include "platform/engine/fields.h"
#include "platform/physics/character_controller.h"

namespace skarm {

void AttackVarla::start() {
  ch_controller = object().getComponent<CharacterController>();
  test();
}

void AttackVarla::visitFields(FieldVisitor& v) {
  v.field("gunGeo", gunGeo);
  v.field("ch_controller", ch_controller);
}

void AttackVarla::test() {
  if (ch_controller) ch_controller->Move(kShove);
}

}  // namespace skarm
