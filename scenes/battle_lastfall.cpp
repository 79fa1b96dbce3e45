// "LastfallScene": a plateau high above the clouds. Three chasers run after the chosen
// character and shy away near the two standing stones; with four bots they make the
// opposition, and all seven must fall.
#include "battle/ai_bot.h"
#include "battle/ai_nilo.h"
#include "battle/ai_zuda.h"
#include "battle/health.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "scenes/battle_common.h"
#include "scenes/look/character_models.h"

namespace skarm {

namespace {

constexpr float kTop = Chaser::kPlateauHeight;

// A chaser that can be fought: it counts as a bot for the battle's end.
template <class T>
void chaser(Engine& engine, const char* name, std::u16string_view look, Vec3 where, const ChaserSetup& setup,
            const FighterStats& stats, Object& reward) {
  Object& body = engine.createObject(name);
  body.setTag("Bot");
  body.transform().setPosition(where);
  buildCharacterModel(engine, body, look);
  auto& capsule = body.addComponent<CapsuleCollider>();
  capsule.center = {0, 1, 0};
  auto& health = body.addComponent<Health>();
  health.maximumHp = stats.maximumHp;
  health.hp = stats.maximumHp;
  health.reward = &reward;
  health.hpBar = &buildHpBar(engine, body, {0.95f, 0.5f, 0.2f, 1});
  addChaser<T>(body, setup);
}

// Paving for the eye, laid by rule; nothing here blocks.
void layPaving(Engine& engine, Object& paving) {
  for (int x = -2; x <= 2; ++x)
    for (int z = -2; z <= 2; ++z) {
      if ((x + z) % 2 != 0) continue;
      Object& tile = engine.createObject("Tile", &paving);
      tile.transform().setPosition({x * 12.0f, kTop + 0.01f, z * 12.0f});
      tile.transform().setLocalScale({1.2f, 1, 1.2f});
      auto& mesh = tile.addComponent<MeshRenderer>();
      mesh.shape = MeshShape::Plane;
      mesh.color = {0.47f, 0.52f, 0.58f, 1};
    }
}

}  // namespace

// The plateau, its rim, the clouds, the stones and the bots' numbers are battle_lastfall.yaml.
// Code: the paving is laid by rule, the player's rig is made for the chosen fighter, the
// chasers hunt that rig, and the bots are copies of the file's Bot placed at the file's spots.
void buildLastfallScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleFile file;
  if (!loadBattleFile(
          engine, registry, "battle_lastfall.yaml",
          {"/Paving", "/Stone1", "/Stone2", "/PlayerSpawn", "/PlayerProjectile", "/Gem", "/Bot", "/BotSpots"}, file))
    return;
  layPaving(engine, *file.find("/Paving"));
  Object& gem = *file.find("/Gem");

  Object& rigRoot = *file.find("/PlayerSpawn");
  PlayerSetup player;
  player.speedMove = 0.12f;
  player.cameraOffset = {0, 14, -11};
  player.projectileTemplate = file.find("/PlayerProjectile");
  player.reward = &gem;
  PlayerRig rig = buildPlayerRig(engine, registry, rigRoot, player, file.hud);

  ChaserSetup setup;
  setup.target = rig.fighter->findChild("varla");
  setup.bot1 = file.find("/Stone1");
  setup.bot2 = file.find("/Stone2");
  setup.models = rig.fighter;
  setup.dist = 20;
  setup.speedRotation = 3.0f;
  setup.speedMove = 4.0f;
  const FighterStats chaserStats{400, 0, 5, 1, 3, 1.0f};
  chaser<AIBot>(engine, "ChaserRavik", u"ravik", {-12, kTop, 8}, setup, chaserStats, gem);
  chaser<AIZuda>(engine, "ChaserZuda", u"zuda", {0, kTop, 22}, setup, chaserStats, gem);
  chaser<AINilo>(engine, "ChaserNilo", u"nilo", {12, kTop, 8}, setup, chaserStats, gem);

  placeBots(engine, *file.find("/Bot"), botSpots(file), botLooks("LastfallScene"));
}

}  // namespace skarm
