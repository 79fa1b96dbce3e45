// "CrystorScene": the arena of the 60 x 60 layout. Tall grass hides a fighter from view (it
// blocks nothing), rocks block the player, crates can be broken for a gem; the player and
// nine bots fight until one side is gone.
#include "core/roster.h"
#include "platform/engine/engine.h"
#include "scenes/battle_common.h"

namespace skarm {

// The floor, its border, the templates the layout is laid with and the bots' numbers are
// battle_crystor.yaml. Code: the player's rig is made for the chosen fighter, and the bot
// template gets every fighter's model; the arena itself is generated from its layout at
// scene start.
void buildCrystorScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleFile file;
  if (!loadBattleFile(engine, registry, "battle_crystor.yaml",
                      {"/PlayerSpawn", "/PlayerProjectile", "/Gem", "/BotFighter"}, file))
    return;

  PlayerSetup player;
  player.speedMove = 0.12f;
  player.cameraOffset = {0, 15, -11};
  player.projectileTemplate = file.find("/PlayerProjectile");
  player.reward = file.find("/Gem");
  buildPlayerRig(engine, registry, *file.find("/PlayerSpawn"), player, file.hud);

  dressBot(engine, *file.find("/BotFighter"), battleIds());
}

}  // namespace skarm
