#include "battle/attack_varla.h"

#include "platform/physics/character_controller.h"

namespace skarm {

void AttackVarla::start() {
  ch_controller = object().getComponent<CharacterController>();
  test();
}

void AttackVarla::remapReferences(const ReferenceMap& m) {
  gunGeo = m.map(gunGeo);
  ch_controller = m.map(ch_controller);
}

void AttackVarla::test() {
  if (ch_controller) ch_controller->Move(kShove);
}

}  // namespace skarm
