#include <gtest/gtest.h>

#include <string>

#include "battle/attack.h"
#include "battle/attack_varla.h"
#include "battle/battle_layers.h"
#include "battle/health.h"
#include "battle/projectile.h"
#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace skarm {
namespace {

// Fighters and projectiles with real colliders in a physics world.
class Contacts : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    engine.addSystem(std::make_unique<PhysicsWorld>());
  }
  Health& fighter(const char* name, Vec3 at) {
    Object& o = engine.createObject(name);
    o.transform().setPosition(at);
    o.addComponent<CapsuleCollider>().center = {0, 1, 0};
    return o.addComponent<Health>();
  }
  // A wide fighter body, so that a test can make every projectile of a burst touch it.
  Health& bulky(const char* name, Vec3 at, Vec3 size) {
    Object& o = engine.createObject(name);
    o.transform().setPosition(at);
    o.addComponent<BoxCollider>().size = size;
    return o.addComponent<Health>();
  }
  Engine engine;
};

TEST_F(Contacts, AnAttackHurtsEachFighterOnceAndNeverTheAttacker) {
  Health& attacker = fighter("Attacker", {0, 0, 0});
  // The burst spreads over x -3..3, y -1..2, z -0.5..3.5 around the attacker's origin; two
  // bulky fighters side by side fill that space, so every projectile touches at least one
  // of them, some both, and many the attacker's own body too.
  Object& shot = engine.createTemplate("Shot");
  shot.transform().setLocalPosition({-1, -5, -7.5f});
  shot.addComponent<BoxCollider>().isTrigger = true;
  shot.addComponent<Projectile>();
  Attack& attack = attacker.object().addComponent<Attack>();
  attack.projectileTemplate = &shot;
  attack.damage = 10;
  Health& left = bulky("Left", {-1.6f, 1, 2}, {3.2f, 6, 5});
  Health& right = bulky("Right", {1.6f, 1, 2}, {3.2f, 6, 5});
  engine.step();
  attack.EasyDamage();
  for (int i = 0; i < 30; ++i) engine.step();
  // Five projectiles, five hits in all, each on one fighter; overlaps that last do not
  // hurt again.
  EXPECT_EQ(attacker.hp, 100);
  EXPECT_EQ((100 - left.hp) + (100 - right.hp), 50);
  for (Projectile* p : attacker.object().getComponentsInChildren<Projectile>()) EXPECT_FALSE(p->isAttacking);
}

TEST_F(Contacts, VarlasShoveMovesTheFighterOnceAtSceneStart) {
  struct Case {
    const char* name;
    bool wall;
    float expectedZ;
  };
  for (const Case& c : {Case{"open ground", false, 10.0f}, Case{"wall at z 6", true, 5.5f}}) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.setLogSink([](const std::string&) {});
    e.addSystem(std::make_unique<PhysicsWorld>());
    if (c.wall) {
      Object& wall = e.createObject("Wall");
      wall.transform().setPosition({0, 1, 6});
      wall.addComponent<BoxCollider>().size = {10, 4, 0.01f};
    }
    Object& f = e.createObject("Varla");
    f.addComponent<CharacterController>();
    f.addComponent<AttackVarla>();
    for (int i = 0; i < 5; ++i) e.step();
    const Vec3 p = f.transform().position();
    EXPECT_NEAR(p.x, 0.0f, 0.01f);
    EXPECT_NEAR(p.y, 0.0f, 0.01f);
    EXPECT_NEAR(p.z, c.expectedZ, 0.1f);
  }
}

}  // namespace
}  // namespace skarm

namespace skarm {
namespace {

// With the battle's layer rule, a burst of projectiles in one spot and pickups lying in it
// form no pairs among themselves: the only contacts are with the fighter they all touch, and
// each projectile still hurts it once.
TEST(BattleLayers, ProjectilesAndPickupsNeverPairAmongThemselves) {
  Engine engine;
  engine.setLogSink([](const std::string&) {});
  engine.addSystem(std::make_unique<PhysicsWorld>());
  PhysicsWorld& world = *engine.system<PhysicsWorld>();
  battle_layers::applyTo(world);
  Object& attacker = engine.createObject("Attacker");
  attacker.transform().setPosition({0, 0, -20});
  Object& target = engine.createObject("Target");
  target.addComponent<CapsuleCollider>().center = {0, 1, 0};
  Health& health = target.addComponent<Health>();
  health.hp = 100;
  for (int i = 0; i < 4; ++i) {
    Object& shot = engine.createObject("Shot", &attacker);
    shot.setLayer(battle_layers::Projectile);
    shot.transform().setPosition({0.1f * static_cast<float>(i), 1, 0});
    shot.addComponent<BoxCollider>().isTrigger = true;
    shot.addComponent<Projectile>().Damage = 10;
    Object& gem = engine.createObject("Gem");
    gem.setLayer(battle_layers::Pickup);
    gem.transform().setPosition({0.1f * static_cast<float>(i), 1, 0.1f});
    auto& trigger = gem.addComponent<SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 0.6f;
  }
  engine.step();  // starts: the projectiles are armed from here on
  const uint64_t before = world.queryCounts().contacts;
  engine.step();
  // Four projectiles and four gems, each touching the target and nothing else.
  EXPECT_EQ(world.queryCounts().contacts - before, 8u);
  EXPECT_EQ(health.hp, 60);
}

}  // namespace
}  // namespace skarm
