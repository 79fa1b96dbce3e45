/*
 * Builds the arena's pieces in code: block templates, the generator that receives them, and the
 * surrounding fence. Each block is an upright root with coloured boxes as children and, for rock
 * and crate, one collider on the root. buildArenaBlocks() has to run before buildMapGenerator(),
 * which takes its result, while the fence depends on neither. Objects are created through the
 * engine, and callers get pointers or references to them.
 */
#include "scenes/arena_kit.h"

#include <string>

#include "battle/health.h"
#include "battle/map_generator.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"
#include "platform/physics/colliders.h"

namespace skarm {

namespace {

// The arena spans 0 to 60 on both x and z, with its corner, not its centre, at the origin.
constexpr float kArenaSize = 60.0f;
constexpr int32_t kCrateHp = 40;
constexpr Color kGrassGreen{0.30f, 0.72f, 0.28f, 0.85f};
constexpr Color kRockGrey{0.52f, 0.50f, 0.48f, 1};
constexpr Color kRockDark{0.40f, 0.39f, 0.38f, 1};
constexpr Color kCrateBrown{0.70f, 0.48f, 0.24f, 1};
constexpr Color kCrateBand{0.95f, 0.80f, 0.30f, 1};
constexpr Color kFenceColor{0.30f, 0.34f, 0.45f, 1};

// A block template: stands upright with its local z axis as its height.
Object& uprightTemplate(Engine& engine, const std::string& name) {
  Object& t = engine.createTemplate(name);
  // Turning by -90 degrees about x points local z along world y, so part() and boxCollider() can
  // treat z as up.
  t.transform().setRotation(eulerRotation({-90.0f, 0.0f, 0.0f}));
  return t;
}

// A box part in the block's own (z-up) space; `size.z` is its height.
void part(Engine& engine, Object& block, const char* name, Vec3 centre, Vec3 size, Color color) {
  Object& o = engine.createObject(name, &block);
  o.transform().setLocalPosition(centre);
  // The scale sits on the child, so it does not stretch the block's collider or its other parts.
  o.transform().setLocalScale(size);
  auto& mesh = o.addComponent<MeshRenderer>();
  mesh.shape = MeshShape::Box;
  mesh.color = color;
}

BoxCollider& boxCollider(Object& block, Vec3 size, bool trigger) {
  auto& box = block.addComponent<BoxCollider>();
  box.size = size;
  // The block's origin is at its base: a height of 1.6 puts the centre at 0.8, and the collider
  // reaches from 0 to 1.6.
  box.center = {0, 0, size.z * 0.5f};
  box.isTrigger = trigger;
  return box;
}

}  // namespace

ArenaBlocks buildArenaBlocks(Engine& engine, Object* crateReward) {
  ArenaBlocks blocks;

  // No collider at all: fighters walk through and projectiles have nothing to test against.
  // As triggers, 358 touching tufts would test against each other every frame.
  Object& grass = uprightTemplate(engine, "Grass");
  part(engine, grass, "Tuft", {0, 0, 0.55f}, {1.0f, 1.0f, 1.1f}, kGrassGreen);
  blocks.grass = &grass;

  // Not square from above, so the random quarter turns show.
  Object& rock = uprightTemplate(engine, "Rock");
  boxCollider(rock, {1.0f, 1.0f, 1.6f}, false);
  part(engine, rock, "Stone", {0, 0, 0.8f}, {1.0f, 1.0f, 1.6f}, kRockGrey);
  // The ledge spans heights 1.575 to 1.825, sinking 0.025 into the stone so no gap shows. It is
  // for looks only, as the collider ends at 1.6.
  part(engine, rock, "Ledge", {0.2f, -0.3f, 1.7f}, {0.5f, 0.35f, 0.25f}, kRockDark);
  blocks.rock = &rock;

  Object& crate = uprightTemplate(engine, "PowerupCrate");
  crate.setTag("Objects");
  boxCollider(crate, {0.9f, 0.9f, 0.9f}, false);
  part(engine, crate, "Box", {0, 0, 0.45f}, {0.9f, 0.9f, 0.9f}, kCrateBrown);
  // Slightly larger than the box, the band stands out by 0.025 at the top and at both ends of x.
  // Equal sizes would put the faces in the same plane and make them flicker.
  part(engine, crate, "Band", {0, 0, 0.45f}, {0.95f, 0.2f, 0.95f}, kCrateBand);
  auto& health = crate.addComponent<Health>();
  health.maximumHp = kCrateHp;
  health.reward = crateReward;
  blocks.crate = &crate;
  return blocks;
}

MapGenerator& buildMapGenerator(Engine& engine, const ArenaBlocks& blocks, Object* playerTemplate,
                                Object* botTemplate) {
  Object& grassParent = engine.createObject("GrassObject");
  Object& rockParent = engine.createObject("RockObject");
  Object& crateParent = engine.createObject("PowerupCrateObject");
  auto& generator = engine.createObject("MapGenerator").addComponent<MapGenerator>();
  // The fields are filled after addComponent() has returned, so code run inside that call cannot
  // see them yet. The player and bot templates are passed on unchecked.
  generator.GrassTemplate = blocks.grass;
  generator.RockTemplate = blocks.rock;
  generator.PowerupCrateTemplate = blocks.crate;
  generator.PlayerTemplate = playerTemplate;
  generator.BotTemplate = botTemplate;
  generator.GrassObject = &grassParent;
  generator.RockObject = &rockParent;
  generator.PowerupCrateObject = &crateParent;
  return generator;
}

Object& buildArenaFence(Engine& engine) {
  Object& fence = engine.createObject("ArenaFence");
  const float half = kArenaSize * 0.5f;
  // Each wall is 1 thick and centred half a unit outside the arena, so North covers x from 60 to
  // 61 and its inner face lies exactly on the edge. The length of 60 + 2 runs from -1 to 61, which
  // closes the corners. A centre height of 1 stands the 2-high wall on the ground.
  const struct {
    const char* name;
    Vec3 centre, size;
  } walls[] = {
      {"North", {kArenaSize + 0.5f, 1, half}, {1, 2, kArenaSize + 2}},
      {"South", {-0.5f, 1, half}, {1, 2, kArenaSize + 2}},
      {"East", {half, 1, kArenaSize + 0.5f}, {kArenaSize + 2, 2, 1}},
      {"West", {half, 1, -0.5f}, {kArenaSize + 2, 2, 1}},
  };
  for (const auto& w : walls) {
    Object& wall = engine.createObject(w.name, &fence);
    wall.transform().setPosition(w.centre);
    wall.addComponent<BoxCollider>().size = w.size;
    // The visible box is a separate child because it is sized by scale. Scaling the wall itself
    // would also affect its collider, whose size is already the full one.
    Object& look = engine.createObject("Look", &wall);
    look.transform().setLocalScale(w.size);
    auto& mesh = look.addComponent<MeshRenderer>();
    mesh.color = kFenceColor;
  }
  return fence;
}

}  // namespace skarm
