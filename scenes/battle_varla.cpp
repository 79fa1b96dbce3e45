// "VarlaScene": the coin hunt. A wide field where every coin picked up drops the next one
// from the sky somewhere on it; every ten coins make the fighter faster. Six bots roam the
// field and must all fall for the win.
#include "battle/attack_varla.h"
#include "platform/engine/engine.h"
#include "scenes/battle_common.h"
#include "scenes/look/character_models.h"

namespace skarm {

namespace {

// Bushes and flowers only for the eye: they carry no collider, so a falling coin never
// comes to rest on top of one out of reach.
void scatterBushes(Engine& engine, Object& parent) {
  uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 90; ++i) {
    Object& bush = engine.createObject("Bush", &parent);
    bush.transform().setPosition({next(802, 1073), 0.4f, next(-699, -99)});
    const float size = next(0.8f, 2.2f);
    bush.transform().setLocalScale({size, size * 0.6f, size});
    auto& mesh = bush.addComponent<MeshRenderer>();
    mesh.shape = MeshShape::Sphere;
    mesh.color = i % 5 == 0 ? Color{0.95f, 0.55f, 0.7f, 1} : Color{0.25f, 0.5f, 0.2f, 1};
  }
}

}  // namespace

// The field, its fences, the coins and the bots' numbers are battle_varla.yaml. Code: the
// bushes are scattered by rule, the player's rig is made for the chosen fighter with Varla's
// gun, and the bots are copies of the file's Bot placed at the file's spots.
void buildVarlaScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleFile file;
  if (!loadBattleFile(engine, registry, "battle_varla.yaml",
                      {"/Bushes", "/PlayerSpawn", "/PlayerProjectile", "/Gem", "/Coin", "/Bot", "/BotSpots"}, file))
    return;

  scatterBushes(engine, *file.find("/Bushes"));

  Object& rigRoot = *file.find("/PlayerSpawn");
  PlayerSetup player;
  // The field is wide: the hunt starts brisk, and each tenth coin adds a whole unit a frame.
  player.speedMove = 0.3f;
  player.cameraOffset = {0, 18, -13};
  player.projectileTemplate = file.find("/PlayerProjectile");
  player.reward = file.find("/Gem");
  player.coinsTemplate = file.find("/Coin");
  PlayerRig rig = buildPlayerRig(engine, registry, rigRoot, player, file.hud);
  // Varla's gun, and her shove into the field at the start.
  Object& gun = engine.createObject("Gun", rig.fighter);
  gun.transform().setLocalPosition({0.45f, 1.1f, 0.5f});
  gun.transform().setLocalScale({0.15f, 0.15f, 0.7f});
  gun.addComponent<MeshRenderer>().color = {0.2f, 0.2f, 0.25f, 1};
  rig.fighter->addComponent<AttackVarla>().gunGeo = &gun;

  placeBots(engine, *file.find("/Bot"), botSpots(file), botLooks("VarlaScene"));
}

}  // namespace skarm
