// "SkarmBallBeachScene": a walled beach with the skarm ball. The stick drives the fighter and
// the ball at once (the ball with its own drift), both sweep up the power-up orbs lying in
// the sand, and the camera circles the fighter with swipes. Five bots to beat.
#include "battle/battle_layers.h"
#include "battle/pickable.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "scenes/battle_common.h"
#include "scenes/look/character_models.h"

namespace skarm {

namespace {

constexpr Color kOrb{0.75f, 0.4f, 1.0f, 1};

Object& powerUpOrb(Engine& engine, Vec3 where, int n) {
  Object& orb = engine.createObject("PowerUp" + std::to_string(n));
  orb.transform().setPosition(where);
  orb.setLayer(battle_layers::Pickup);
  auto& trigger = orb.addComponent<SphereCollider>();
  trigger.isTrigger = true;
  trigger.radius = 0.7f;
  trigger.center = {0, 0.7f, 0};
  orb.addComponent<Pickable>();
  Object& look = engine.createObject("Glow", &orb);
  look.transform().setLocalPosition({0, 0.7f, 0});
  look.transform().setLocalScale({0.6f, 0.6f, 0.6f});
  auto& mesh = look.addComponent<MeshRenderer>();
  mesh.shape = MeshShape::Sphere;
  mesh.color = kOrb;
  return orb;
}

}  // namespace

// The beach, its walls, the ball and the bots' numbers are battle_beach.yaml. Code: the
// power-up orbs lie in generated rows, the player's rig is made for the chosen fighter, and
// the bots are copies of the file's Bot placed at the file's spots.
void buildSkarmBallBeachScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleFile file;
  if (!loadBattleFile(engine, registry, "battle_beach.yaml",
                      {"/PlayerSpawn", "/PlayerProjectile", "/Gem", "/Bot", "/BotSpots"}, file))
    return;

  Object& rigRoot = *file.find("/PlayerSpawn");
  PlayerSetup player;
  player.speedMove = 0.12f;
  player.cameraOffset = {0, 13, -12};
  player.swipeCamera = true;
  player.projectileTemplate = file.find("/PlayerProjectile");
  player.reward = file.find("/Gem");
  buildPlayerRig(engine, registry, rigRoot, player, file.hud);

  int n = 0;
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) powerUpOrb(engine, {-15.0f + col * 10.0f, 0, -5.0f + row * 9.0f}, ++n);

  // The bots count on from the power-ups.
  placeBots(engine, *file.find("/Bot"), botSpots(file), botLooks("SkarmBallBeachScene"), n + 1);
}

}  // namespace skarm
