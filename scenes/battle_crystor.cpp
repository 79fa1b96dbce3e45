// "CrystorScene": the arena of the 60 x 60 layout. Tall grass hides a fighter from view (it
// blocks nothing), rocks block the player, crates can be broken for a gem; the player and
// nine bots fight until one side is gone.
#include "battle/health.h"
#include "battle/map_generator.h"
#include "core/roster.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "scenes/battle_common.h"

namespace skarm {

namespace {

constexpr Color kGrass{0.32f, 0.7f, 0.25f, 0.8f};
constexpr Color kRock{0.5f, 0.5f, 0.55f, 1};
constexpr Color kCrate{0.72f, 0.5f, 0.25f, 1};
constexpr Color kFloor{0.85f, 0.78f, 0.55f, 1};
constexpr Color kBorder{0.35f, 0.3f, 0.4f, 1};

// Block templates stand with their local z axis up, so the generator's quarter turns about
// local z spin them about the vertical instead of tipping them over.
constexpr Vec3 kUpright{-90, 0, 0};

Object& blockTemplate(Engine& engine, const char* name, float height, Color color, bool solid) {
  Object& t = engine.createTemplate(name);
  t.transform().setEulerAngles(kUpright);
  Object& look = engine.createObject("Look", &t);
  look.transform().setLocalPosition({0, 0, height * 0.5f});
  look.transform().setLocalScale({1, 1, height});
  auto& mesh = look.addComponent<MeshRenderer>();
  mesh.shape = MeshShape::Box;
  mesh.color = color;
  if (solid) look.addComponent<BoxCollider>();
  return t;
}

Object& crateTemplate(Engine& engine, Object& gem) {
  Object& t = blockTemplate(engine, "PowerupCrate", 0.9f, kCrate, false);
  // Bots take crates as targets too ("Objects"); a broken crate leaves a gem.
  t.setTag("Objects");
  auto& box = t.addComponent<BoxCollider>();
  box.size = {0.9f, 0.9f, 0.9f};
  box.center = {0, 0, 0.45f};
  // No bar: 22 of them would crowd the arena, and a crate is not a fighter.
  auto& health = t.addComponent<Health>();
  health.maximumHp = 60;
  health.hp = 60;
  health.reward = &gem;
  return t;
}

}  // namespace

// Code: the arena is generated from its layout at scene start; only the interface is a file.
void buildCrystorScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleHud hud = buildBattleHud(engine, registry);
  addDirectionalLight(engine);

  buildGround(engine, "Floor", {30, 0, 30}, {60, 60}, 0, kFloor);
  buildWall(engine, "BorderWest", {-0.5f, 1, 30}, {1, 2, 62}, kBorder);
  buildWall(engine, "BorderEast", {60.5f, 1, 30}, {1, 2, 62}, kBorder);
  buildWall(engine, "BorderSouth", {30, 1, -0.5f}, {62, 2, 1}, kBorder);
  buildWall(engine, "BorderNorth", {30, 1, 60.5f}, {62, 2, 1}, kBorder);

  Object& gem = buildGemTemplate(engine);
  Object& playerShot = buildProjectileTemplate(engine, "PlayerProjectile", {1.0f, 0.85f, 0.2f, 0.85f});
  Object& botShot = buildProjectileTemplate(engine, "BotProjectile", {1.0f, 0.3f, 0.25f, 0.85f});

  Object& playerTemplate = engine.createTemplate("PlayerSpawn");
  PlayerSetup player;
  player.speedMove = 0.12f;
  player.cameraOffset = {0, 15, -11};
  player.projectileTemplate = &playerShot;
  player.reward = &gem;
  buildPlayerRig(engine, registry, playerTemplate, player, hud);

  Object& botTemplate = engine.createTemplate("BotFighter");
  BotSetup bot;
  bot.stats = {650, 3, 5, 1, 3, 1.0f};
  bot.speed = 3.5f;
  bot.detectionDistance = 14;
  bot.roamCentre = {30, 0, 30};
  bot.roamRadius = 25;
  for (std::u16string_view id : battleIds()) bot.looks.emplace_back(id);
  bot.projectileTemplate = &botShot;
  bot.reward = &gem;
  buildBot(engine, botTemplate, bot);

  Object& grassParent = engine.createObject("GrassObject");
  Object& rockParent = engine.createObject("RockObject");
  Object& crateParent = engine.createObject("PowerupCrateObject");

  Object& generatorObject = engine.createObject("MapGenerator");
  auto& generator = generatorObject.addComponent<MapGenerator>();
  generator.PowerupCrateTemplate = &crateTemplate(engine, gem);
  generator.GrassTemplate = &blockTemplate(engine, "Grass", 1.4f, kGrass, false);
  generator.RockTemplate = &blockTemplate(engine, "Rock", 1.6f, kRock, true);
  generator.PlayerTemplate = &playerTemplate;
  generator.BotTemplate = &botTemplate;
  generator.PowerupCrateObject = &crateParent;
  generator.GrassObject = &grassParent;
  generator.RockObject = &rockParent;
}

}  // namespace skarm
