// The shop hub, the reward screens, the reveal, the character shop and the promo codes. All
// are scene files; the reveal's and the character shop's builders add what is generated,
// the character models made from the look library, and hand them to their controllers.
#include <array>
#include <string_view>

#include "boxes/character_drop.h"
#include "core/roster.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "scenes/look/character_models.h"
#include "scenes/scene_files.h"
#include "scenes/scene_groups.h"
#include "shop/shop_character_load.h"

namespace skarm {

namespace {

Object& model(Engine& engine, Object& parent, std::u16string_view battleId, bool victoryPose) {
  Object& figure = buildCharacterModel(engine, parent, battleId);
  if (victoryPose) figure.addComponent<Animator>();
  figure.setActive(false);
  return figure;
}

void buildRevealScene(Engine& engine, const ComponentRegistry& registry) {
  SceneFileObjects made;
  if (!loadShippedSceneFile(engine, registry, "characters_dropped.yaml", &made)) return;
  Object* stage = made.find("/Stage");
  Object* controller = made.find("/Reveal");
  CharacterDrop* drop = controller ? controller->getComponent<CharacterDrop>() : nullptr;
  if (!stage || !drop) {
    engine.logError("characters_dropped.yaml: the reveal needs /Stage and a CharacterDrop on /Reveal");
    return;
  }
  // A model without its victory pose gets no animator: the reveal never asks it for one.
  for (size_t i = 0; i < drop->models.size(); ++i) {
    const Character& c = *drop->models.listing()[i].character;
    drop->models[i] = model(engine, *stage, c.battleId, c.victoryPose);
  }
  drop->newSkarmer = model(engine, *stage, u"varla", true);
}

void buildCharacterShop(Engine& engine, const ComponentRegistry& registry) {
  SceneFileObjects made;
  if (!loadShippedSceneFile(engine, registry, "character_shop.yaml", &made)) return;
  Object* showcase = made.find("/Showcase");
  Object* controller = made.find("/ShopController");
  ShopCharacterLoad* load = controller ? controller->getComponent<ShopCharacterLoad>() : nullptr;
  if (!showcase || !load) {
    engine.logError("character_shop.yaml: the shop needs /Showcase and a ShopCharacterLoad on /ShopController");
    return;
  }
  load->skarmers.clear();
  for (std::u16string_view id : showcaseBattleIds()) load->skarmers.emplace_back(model(engine, *showcase, id, false));
}

}  // namespace

void registerShopScenes(Engine& engine, const ComponentRegistry& registry) {
  registerSceneFile(engine, registry, "ShopScene", "shop.yaml");
  registerSceneFile(engine, registry, "BoxOpenScene", "box_open.yaml");
  registerSceneFile(engine, registry, "BoxBigOpenScene", "box_big_open.yaml");
  registerSceneFile(engine, registry, "ShopPromo", "promo.yaml");
  engine.registerScene("charactersDropped", [&registry](Engine& e) { buildRevealScene(e, registry); });
  engine.registerScene("CharacterShop", [&registry](Engine& e) { buildCharacterShop(e, registry); });
}

}  // namespace skarm
