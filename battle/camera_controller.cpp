#include "battle/camera_controller.h"

#include "battle/hero.h"
#include "battle/model_choice.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/graphics.h"
#include "platform/engine/object.h"
#include "platform/store/store_system.h"

namespace skarm {

Ref<Object>* CameraController::modelFor(std::u16string_view id) { return models.find(id); }

void CameraController::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  const std::u16string id = prefs.getString(keys::SkarmerBattle);
  engine().log(id);
  // Before the first choice in the menu nothing is stored: the starter is shown then, as the
  // menu does.
  Ref<Object>* chosen = modelFor(id);
  Player = chosen ? *chosen : models.starter();
  if (!Player) return;
  Player->setActive(true);
  if (Hero) Hero->ch_animator = Player->getComponent<Animator>();
  offset = object().transform().position() - Player->transform().position();
  if (prefs.getString(keys::Camera3D) == u"True") useLowView();
}

void CameraController::useLowView() {
  // The settings' "3D CAME": instead of the high view from behind, the lens comes down to
  // shoulder height and closer, and looks across the arena at the fighter's head.
  Camera* camera = object().getComponentInChildren<Camera>();
  if (!camera) return;
  Object& lens = camera->object();
  const bool onSelf = &lens == &object();
  const Vec3 from = onSelf ? offset : lens.transform().localPosition();
  const Vec3 low{from.x * kLowViewDistance, from.y * kLowViewHeight, from.z * kLowViewDistance};
  if (onSelf) {
    offset = low;
    object().transform().setPosition(Player->transform().position() + offset);
  } else {
    lens.transform().setLocalPosition(low);
  }
  lens.transform().setLocalRotation(lookRotation(-low + Vec3(0, kLowViewLookHeight, 0)));
}

void CameraController::lateUpdate() {
  if (!Player) return;
  object().transform().setPosition(Player->transform().position() + offset);
}

void CameraController::visitFields(FieldVisitor& v) {
  v.field("Player", Player);
  v.field("offset", offset);
  v.field("Hero", Hero);
  models.visit(v);
}

}  // namespace skarm
