#include "boxes/character_drop.h"

#include "boxes/box_scenes.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/graphics.h"
#include "platform/engine/object.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

// The backdrop has grown: the new skarmer is shown with its name and the scene can be left.
void showNewSkarmer(CharacterDrop& drop) {
  const Character* shown = findByFlagKey(drop.newString);
  if ((!shown || shown->victoryPose) && drop.newSkarmerAnim) drop.newSkarmerAnim->setBool("Win", true);
  if (drop.Ten) drop.Ten->setActive(true);
  if (drop.nameSkarmer) drop.nameSkarmer->text = drop.nameSkarmerR;
  if (drop.panelSkarmer) drop.panelSkarmer->setActive(true);
  if (drop.raw_image) drop.raw_image->color = colors::White;
  drop.finish = true;
}

}  // namespace

void CharacterDrop::visitFields(FieldVisitor& v) {
  v.field("skarmer", skarmer);
  v.field("raw_image", raw_image);
  v.field("newSkarmer", newSkarmer);
  models.visit(v);
  v.field("nameSkarmer", nameSkarmer);
  v.field("panelSkarmer", panelSkarmer);
  v.field("Ten", Ten);
}

Ref<Object>* CharacterDrop::modelFor(std::u16string_view name, std::u16string& displayName) {
  // Compared exactly; the shown name is the roster's, which differs only for Tikk.
  Ref<Object>* model = models.find(name);
  if (model) displayName = findByFlagKey(name)->displayName;
  return model;
}

void CharacterDrop::start() {
  finish = false;
  newString = StoredPrefs(prefStore(engine()), utils).getString(keys::NewSkarmer);
  std::u16string displayName;
  if (Ref<Object>* model = modelFor(newString, displayName)) {
    newSkarmer = *model;
    nameSkarmerR = displayName;
  }
  newSkarmerAnim = newSkarmer ? newSkarmer->getComponent<Animator>() : nullptr;
  if (newSkarmer) newSkarmer->setActive(true);
  if (raw_image) {
    raw_image->object().transform().setLocalScale(kStartScale);
    raw_image->color = colors::Black;
  }
}

void CharacterDrop::update() {
  // A scene without a model still grows and completes, so a touch can always leave it.
  if (!newSkarmer || newSkarmer->activeSelf()) {
    Transform* backdrop = raw_image ? &raw_image->object().transform() : nullptr;
    if (backdrop && backdrop->localScale().x <= kLastGrowingScale) {
      backdrop->setLocalScale(backdrop->localScale() + kGrowth);
      if (skarmer)
        skarmer->transform().rotateAround(skarmer->transform().position(), kTurnAxis, glm::degrees(kTurnRadians));
    } else {
      showNewSkarmer(*this);
    }
  }
  if (engine().input().touchCount() > 0 && finish) engine().loadScene(scenes::Shop);
}

}  // namespace skarm
