/*
 * Builds fighters and battle layouts for timing runs from engine templates. A projectile template
 * comes first, because the player and bot templates both store its address in their attack
 * component. Both fighter templates go through one shared setup for body, attack and health, then
 * add their own models. From there the arena hands its templates to the map generator, while the
 * bot field instantiates its own copies directly on a square grid.
 */
#include "bench_arena.h"

#include <cmath>
#include <string>

#include "battle/attack.h"
#include "battle/bot.h"
#include "battle/health.h"
#include "battle/projectile.h"
#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "scenes/arena_kit.h"
#include "scenes/look/character_models.h"

namespace skarm {

namespace {

Object& projectileTemplate(Engine& engine) {
  Object& t = engine.createTemplate("Projectile");
  t.transform().setLocalPosition({-1.0f, -4.5f, -6.0f});
  auto& box = t.addComponent<BoxCollider>();
  box.isTrigger = true;
  box.size = {0.5f, 0.5f, 0.5f};
  t.addComponent<MeshRenderer>().shape = MeshShape::Sphere;
  t.addComponent<Projectile>();
  return t;
}

// Health gets a pointer to the bar's root, so the sprite and the text have to be reached as
// children of that object.
void hpBar(Engine& engine, Object& fighter, Health& health) {
  Object& bar = engine.createObject("hpBar", &fighter);
  bar.transform().setLocalPosition({0, 2.6f, 0});
  engine.createObject("hp_bar_green", &bar).addComponent<SpriteRenderer>();
  engine.createObject("hpText", &bar).addComponent<TextMesh>();
  health.hpBar = &bar;
}

void fighterParts(Engine& engine, Object& fighter, Object& shot, const BenchFighters& setup) {
  auto& capsule = fighter.addComponent<CapsuleCollider>();
  capsule.center = {0, 1, 0};
  auto& attack = fighter.addComponent<Attack>();
  attack.projectileTemplate = &shot;
  attack.damage = 2;
  auto& health = fighter.addComponent<Health>();
  health.maximumHp = setup.hp;
  hpBar(engine, fighter, health);
}

Object& botTemplate(Engine& engine, Object& shot, const BenchFighters& setup) {
  Object& t = engine.createTemplate("Bot");
  t.setTag("Bot");
  fighterParts(engine, t, shot, setup);
  auto& bot = t.addComponent<Bot>();
  bot.speed = 3.5f;
  bot.detectionDistance = 12.0f;
  for (const char16_t* id : {u"tarko", u"zuda", u"nilo"}) {
    Object& model = buildCharacterModel(engine, t, id);
    model.addComponent<Animator>();
    // All three models start hidden, and nothing here shows one; the bot reaches them through
    // skarmers, in the order of the ids above.
    model.setActive(false);
    bot.skarmers.emplace_back(&model);
  }
  return t;
}

Object& playerTemplate(Engine& engine, Object& shot, const BenchFighters& setup) {
  Object& t = engine.createTemplate("Player");
  t.setTag("Player");
  fighterParts(engine, t, shot, setup);
  buildCharacterModel(engine, t, u"varla").addComponent<Animator>();
  return t;
}

}  // namespace

void addBattleSystems(Engine& engine) {
  engine.addSystem(std::make_unique<PhysicsWorld>());
  engine.addSystem(std::make_unique<AnimationSystem>());
}

void buildBenchArena(Engine& engine, const BenchFighters& fighters) {
  Object& shot = projectileTemplate(engine);
  Object& gem = engine.createTemplate("Gem");
  const ArenaBlocks blocks = buildArenaBlocks(engine, &gem);
  // C++ leaves the order of these two template calls open, so neither may rely on the other having
  // run; both need only shot, which already exists.
  buildMapGenerator(engine, blocks, &playerTemplate(engine, shot, fighters), &botTemplate(engine, shot, fighters));
  buildArenaFence(engine);
}

void buildBotField(Engine& engine, int bots, const BenchFighters& fighters) {
  Object& shot = projectileTemplate(engine);
  Object& bot = botTemplate(engine, shot, fighters);
  Object& player = playerTemplate(engine, shot, fighters);
  engine.instantiate(player, {30, 0, 30}, identityRotation());
  // The grid takes the smallest square that holds every bot, so the last cells may stay empty. Ten
  // bots give side 4 and spacing 14: bot 0 stands at (9, 9), and bot 9, in column 1 of row 2, at
  // (23, 37). The half-cell offset centres each bot in its cell, within 2 to 58 on both axes.
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bots))));
  const float spacing = 56.0f / static_cast<float>(side);
  for (int i = 0; i < bots; ++i) {
    const float x = 2.0f + spacing * (static_cast<float>(i % side) + 0.5f);
    const float z = 2.0f + spacing * (static_cast<float>(i / side) + 0.5f);
    engine.instantiate(bot, {x, 0, z}, identityRotation());
  }
}

}  // namespace skarm
