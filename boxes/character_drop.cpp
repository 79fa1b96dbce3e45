#include "boxes/character_drop.h"

#include <array>
#include <utility>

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
  // Pimi's model has no victory pose.
  if (drop.newString != u"Pimi" && drop.newSkarmerAnim) drop.newSkarmerAnim->setBool("Win", true);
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
  v.field("zuda", zuda);
  v.field("tikk", tikk);
  v.field("tarko", tarko);
  v.field("kazo", kazo);
  v.field("pimi", pimi);
  v.field("quenna", quenna);
  v.field("ravik", ravik);
  v.field("nilo", nilo);
  v.field("ozzi", ozzi);
  v.field("gorv", gorv);
  v.field("nebb", nebb);
  v.field("nameSkarmer", nameSkarmer);
  v.field("panelSkarmer", panelSkarmer);
  v.field("Ten", Ten);
}

Ref<Object>* CharacterDrop::modelFor(std::u16string_view name, std::u16string& displayName) {
  // Compared exactly and in this order; only Tikk shows under another name.
  const std::array<std::pair<std::u16string_view, Ref<Object>*>, 11> table{{
      {u"Zuda", &zuda},
      {u"Kazo", &kazo},
      {u"Pimi", &pimi},
      {u"Quenna", &quenna},
      {u"Tikk", &tikk},
      {u"Ravik", &ravik},
      {u"Tarko", &tarko},
      {u"Nilo", &nilo},
      {u"Ozzi", &ozzi},
      {u"Gorv", &gorv},
      {u"Nebb", &nebb},
  }};
  for (const auto& [stored, model] : table) {
    if (stored != name) continue;
    displayName = stored == u"Tikk" ? u"TIKK" : std::u16string(stored);
    return model;
  }
  return nullptr;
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
