#include <gtest/gtest.h>

#include <string>

#include "battle/health.h"
#include "battle/map_generator.h"
#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "scenes/arena_kit.h"

namespace skarm {
namespace {

// The arena as the Crystor scene builds it, with bare fighters.
class ArenaKit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    engine.addSystem(std::make_unique<PhysicsWorld>());
    reward = &engine.createTemplate("Gem");
    blocks = buildArenaBlocks(engine, reward);
    Object& player = engine.createTemplate("Player");
    player.setTag("Player");
    Object& bot = engine.createTemplate("Bot");
    bot.setTag("Bot");
    generator = &buildMapGenerator(engine, blocks, &player, &bot);
    buildArenaFence(engine);
    engine.step();
  }
  Object& parent(const char* name) const { return *engine.find(name); }

  Engine engine;
  Object* reward;
  ArenaBlocks blocks;
  MapGenerator* generator;
};

TEST_F(ArenaKit, BuildsTheWholeArenaWithBlocksStandingUpright) {
  EXPECT_EQ(parent("GrassObject").childCount(), 358u);
  EXPECT_EQ(parent("RockObject").childCount(), 256u);
  EXPECT_EQ(parent("PowerupCrateObject").childCount(), 22u);
  EXPECT_EQ(engine.findAllWithTag("Bot").size(), 9u);
  EXPECT_EQ(engine.findAllWithTag("Player").size(), 1u);
  EXPECT_EQ(engine.findAllWithTag("Objects").size(), 22u);  // the crates
  // The quarter turn spins a block about the vertical; none lies on its side.
  for (const char* name : {"GrassObject", "RockObject", "PowerupCrateObject"}) {
    for (const auto& block : parent(name).children()) {
      const Vec3 height = block->transform().rotation() * axis::Forward;
      ASSERT_GT(height.y, 0.999f) << name;
    }
  }
}

TEST_F(ArenaKit, RocksBlockGrassHidesAndCratesBreak) {
  // Row 8 starts with two rocks, row 9 with two grass blocks: walk a body into each along z.
  struct Case {
    const char* what;
    float x;
    bool blocked;
  };
  for (const Case& c : {Case{"rock", 8.5f, true}, Case{"grass", 9.5f, false}}) {
    SCOPED_TRACE(c.what);
    Object& walker = engine.createObject("Walker");
    walker.transform().setPosition({c.x, 0.05f, 3.0f});
    auto& body = walker.addComponent<CharacterController>();
    body.radius = 0.3f;
    body.height = 1.2f;
    body.center = {0, 0.6f, 0};
    for (int i = 0; i < 40; ++i) {
      body.Move({0, 0, -0.1f});
      engine.step();
    }
    const float z = walker.transform().position().z;
    if (c.blocked) EXPECT_GT(z, 2.2f);
    else EXPECT_LT(z, 0.5f);  // through both tufts, up to the fence
    engine.destroy(walker);
    engine.step();
  }
  Object& crate = parent("PowerupCrateObject").child(0);
  Health* health = crate.getComponent<Health>();
  ASSERT_NE(health, nullptr);
  health->hp = 0;
  engine.step();
  EXPECT_FALSE(crate.activeSelf());
  EXPECT_NE(engine.find("Gem(Clone)"), nullptr);
}

}  // namespace
}  // namespace skarm
