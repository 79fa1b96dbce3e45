#include "battle/camera_controller.h"

#include "battle/hero.h"
#include "battle/model_choice.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/store/store_system.h"

namespace skarm {

Ref<Object>* CameraController::modelFor(std::u16string_view id) { return modelField(*this, id); }

void CameraController::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  const std::u16string id = prefs.getString(keys::SkarmerBattle);
  engine().log(id);
  // Before the first choice in the menu nothing is stored: the starter is shown then, as the
  // menu does.
  Ref<Object>* chosen = modelFor(id);
  Player = chosen ? *chosen : varla;
  if (!Player) return;
  Player->setActive(true);
  if (Hero) Hero->ch_animator = Player->getComponent<Animator>();
  offset = object().transform().position() - Player->transform().position();
}

void CameraController::lateUpdate() {
  if (!Player) return;
  object().transform().setPosition(Player->transform().position() + offset);
}

void CameraController::visitFields(FieldVisitor& v) {
  v.field("Player", Player);
  v.field("offset", offset);
  v.field("Hero", Hero);
  visitModelFields(v, *this);
}

}  // namespace skarm
