// Costs of the collision world in an arena-sized scene: 650 resting blocks on a 60 x 60 field
// (as many as the arena's grass, rocks and crates), a ground, and what moves through them.
// Each case times its steps one by one and reports mean, p99 and worst beside the machine's
// reference loop timed in the same run ("ref_us", and the figures as multiples of it), with
// what it did (sweeps, contacts, triggers tested).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "benchmarks/support/frame_stats.h"

#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"

namespace skarm {
namespace {

constexpr int kBlocks = 650;

struct Arena {
  Engine engine;
  PhysicsWorld* world = nullptr;
  Arena() {
    engine.setLogSink([](const std::string&) {});
    engine.addSystem(std::make_unique<PhysicsWorld>());
    world = engine.system<PhysicsWorld>();
    Object& ground = engine.createObject("Ground");
    ground.transform().setPosition({30, -0.5f, 30});
    ground.addComponent<BoxCollider>().size = {60, 1, 60};
    Object& blocks = engine.createObject("RockObject");
    // Every fifth-or-so cell of the field holds a block, spread the way the layout spreads them.
    int placed = 0;
    for (int cell = 0; placed < kBlocks && cell < 3600; ++cell) {
      if ((cell * 7919) % 100 >= 18) continue;
      Object& block = engine.createObject("Block", &blocks);
      const int row = cell / 60, column = cell % 60;
      block.transform().setPosition({float(column) + 0.5f, 0.5f, float(row) + 0.5f});
      block.addComponent<BoxCollider>();
      ++placed;
    }
    engine.step();
  }
};

// A fighter running through the field: sweeps, slides and the catch-up before each move.
void BM_CharacterMoveAmong650Blocks(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Arena arena;
  Object& fighter = arena.engine.createObject("Fighter");
  fighter.transform().setPosition({30.5f, 0, 30.5f});
  auto& body = fighter.addComponent<CharacterController>();
  body.radius = 0.4f;
  arena.engine.step();
  float sign = 1;
  int n = 0;
  for (auto _ : state) {
    times.time([&] { body.Move({0.15f * sign, 0, 0.1f}); });
    if (++n % 40 == 0) sign = -sign;
    if (n % 400 == 0) fighter.transform().setPosition({30.5f, 0, 30.5f});
  }
  state.SetItemsProcessed(state.iterations());
  times.report(state, reference);
  state.counters["sweeps_per_move"] = double(arena.world->queryCounts().sweeps) / double(state.iterations());
}
BENCHMARK(BM_CharacterMoveAmong650Blocks);

// One move through open ground next to the field: a single sweep plus the overlap check.
void BM_CharacterMoveInTheOpen(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Arena arena;
  Object& fighter = arena.engine.createObject("Fighter");
  fighter.transform().setPosition({70, 0, 30});
  Object& floor = arena.engine.createObject("Floor");
  floor.transform().setPosition({75, -0.5f, 30});
  floor.addComponent<BoxCollider>().size = {20, 1, 60};
  auto& body = fighter.addComponent<CharacterController>();
  arena.engine.step();
  float sign = 1;
  int n = 0;
  for (auto _ : state) {
    times.time([&] { body.Move({0.15f * sign, 0, 0}); });
    if (++n % 40 == 0) sign = -sign;
  }
  state.SetItemsProcessed(state.iterations());
  times.report(state, reference);
  state.counters["sweeps_per_move"] = double(arena.world->queryCounts().sweeps) / double(state.iterations());
}
BENCHMARK(BM_CharacterMoveInTheOpen);

// The same move while bots and their projectiles moved since the last look (the usual case in
// a battle): the catch-up re-places what moves, not the resting blocks.
void BM_CharacterMoveWhileOthersMove(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Arena arena;
  Object& fighter = arena.engine.createObject("Fighter");
  fighter.transform().setPosition({30.5f, 0, 30.5f});
  auto& body = fighter.addComponent<CharacterController>();
  std::vector<Object*> bots;
  for (int i = 0; i < 9; ++i) {
    Object& bot = arena.engine.createObject("Bot");
    bot.transform().setPosition({5.0f + 5 * i, 0, 10});
    bot.addComponent<CharacterController>();
    bots.push_back(&bot);
  }
  arena.engine.step();
  float sign = 1;
  int n = 0;
  for (auto _ : state) {
    for (Object* bot : bots) bot->transform().setPosition(bot->transform().position() + Vec3(0, 0, 0.01f * sign));
    times.time([&] { body.Move({0.15f * sign, 0, 0.1f}); });
    if (++n % 40 == 0) sign = -sign;
    if (n % 400 == 0) fighter.transform().setPosition({30.5f, 0, 30.5f});
  }
  state.SetItemsProcessed(state.iterations());
  times.report(state, reference);
  state.counters["sweeps_per_move"] = double(arena.world->queryCounts().sweeps) / double(state.iterations());
}
BENCHMARK(BM_CharacterMoveWhileOthersMove);

// One physics phase with ten projectiles riding on moving fighters: the once-a-frame sync of
// every body and a contact test per trigger.
void BM_TriggerPassTenMovingTriggers(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Arena arena;
  std::vector<Object*> fighters;
  for (int i = 0; i < 10; ++i) {
    Object& f = arena.engine.createObject("Fighter");
    f.transform().setPosition({3.0f + 5.5f * i, 0, 20});
    f.addComponent<CharacterController>();
    Object& shot = arena.engine.createObject("Projectile", &f);
    shot.transform().setLocalPosition({0, 1, 1});
    auto& c = shot.addComponent<SphereCollider>();
    c.radius = 0.4f;
    c.isTrigger = true;
    fighters.push_back(&f);
  }
  arena.engine.step();
  float t = 0;
  for (auto _ : state) {
    t += 0.05f;
    for (size_t i = 0; i < fighters.size(); ++i)
      fighters[i]->transform().setPosition({3.0f + 5.5f * i, 0, 20 + 10 * std::sin(t + i)});
    times.time([&] { arena.world->onPhysics(arena.engine); });
  }
  times.report(state, reference);
  state.counters["triggers_tested"] = static_cast<double>(arena.world->queryCounts().triggerTests) /
                                      static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * 10);
  state.SetLabel("items = triggers tested");
}
BENCHMARK(BM_TriggerPassTenMovingTriggers);

// A melee: N fighters crowded on a few square units, each with a burst of five wide hit
// boxes riding on it, every box overlapping its neighbours, their fighters and the ground.
// The cost grows with the overlapping pairs; "per_contact" is the frame's cost per pair.
void BM_TriggerPassInAMelee(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Arena arena;
  const int fighters = static_cast<int>(state.range(0));
  for (int i = 0; i < fighters; ++i) {
    Object& f = arena.engine.createObject("Fighter");
    const int row = i / 5, column = i % 5;
    f.transform().setPosition({30.0f + column * 0.8f, 0, 30.0f + row * 0.8f});
    f.addComponent<CharacterController>();
    for (int k = 0; k < 5; ++k) {
      Object& shot = arena.engine.createObject("Projectile", &f);
      shot.transform().setLocalPosition({-1.0f + 0.5f * k, 0.5f, 0.5f});
      shot.transform().setLocalScale({2, 2.5f, 2});
      shot.addComponent<BoxCollider>().isTrigger = true;
    }
  }
  arena.engine.step();
  const uint64_t before = arena.world->queryCounts().contacts;
  for (auto _ : state) times.time([&] { arena.world->onPhysics(arena.engine); });
  times.report(state, reference);
  const double pairs = double(arena.world->queryCounts().contacts - before) / double(state.iterations());
  state.counters["contacts"] = pairs;
  state.counters["per_contact"] = benchmark::Counter(
      pairs, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TriggerPassInAMelee)->Arg(5)->Arg(20);

// The physics phase of a frame with N resting triggers among the blocks (grass, pickups): the
// slope over N is the cost of one trigger's contact test, the value at 0 that of the resting
// blocks' check.
void BM_PhysicsPhaseWithRestingTriggers(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  Arena arena;
  for (int i = 0; i < state.range(0); ++i) {
    Object& grass = arena.engine.createObject("Grass");
    grass.transform().setPosition({1.0f + (i * 37) % 58, 0.5f, 1.0f + (i * 53) % 58});
    auto& c = grass.addComponent<BoxCollider>();
    c.size = {1.2f, 1, 1.2f};
    c.isTrigger = true;
  }
  arena.engine.step();
  for (auto _ : state) times.time([&] { arena.world->onPhysics(arena.engine); });
  times.report(state, reference);
  state.counters["triggers_tested"] = static_cast<double>(arena.world->queryCounts().triggerTests) /
                                      static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PhysicsPhaseWithRestingTriggers)->Arg(0)->Arg(10)->Arg(100);

}  // namespace
}  // namespace skarm

BENCHMARK_MAIN();
