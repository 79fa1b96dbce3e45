// Arena costs: building the generated arena, one frame of a full arena battle, and one frame
// per bot as the bot count grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_arena.h"
#include "platform/engine/engine.h"

namespace skarm {
namespace {

void quiet(Engine& engine) {
  engine.setLogSink([](const std::string&) {});
  engine.setErrorSink([](const std::string&) {});
}

// Loading the scene and its first frame, in which the generator places all 646 copies.
void BM_BuildArenaScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<Engine>();
    quiet(*engine);
    addBattleSystems(*engine);
    engine->registerScene("CrystorScene", [](Engine& e) { buildBenchArena(e, {}); });
    state.ResumeTiming();
    engine->loadSceneNow("CrystorScene");
    engine->step();
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["copies"] = 646;
}
BENCHMARK(BM_BuildArenaScene)->Unit(benchmark::kMillisecond);

// The player and nine bots fighting in the generated arena: bots seek, walk and attack,
// projectiles ride and hit, bars follow.
void BM_ArenaBattleFrame(benchmark::State& state) {
  Engine engine;
  quiet(engine);
  addBattleSystems(engine);
  engine.registerScene("CrystorScene", [](Engine& e) { buildBenchArena(e, {}); });
  engine.loadSceneNow("CrystorScene");
  for (int i = 0; i < 600; ++i) engine.step();  // ten seconds in: bots have met and fight
  for (auto _ : state) engine.step();
  state.counters["bots"] = static_cast<double>(engine.findAllWithTag("Bot").size());
}
BENCHMARK(BM_ArenaBattleFrame)->Unit(benchmark::kMicrosecond);

// Bots on an open test field; "per_bot" is the frame's cost divided by the bot count. The
// second argument 0 leaves the physics world out, to show what the controllers cost alone.
void BM_BotsFrame(benchmark::State& state) {
  const int bots = static_cast<int>(state.range(0));
  Engine engine;
  quiet(engine);
  if (state.range(1) != 0) addBattleSystems(engine);
  engine.registerScene("Field", [bots](Engine& e) { buildBotField(e, bots, {}); });
  engine.loadSceneNow("Field");
  for (int i = 0; i < 300; ++i) engine.step();
  for (auto _ : state) engine.step();
  state.counters["per_bot"] = benchmark::Counter(static_cast<double>(bots),
                                                 benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BotsFrame)
    ->ArgNames({"bots", "physics"})
    ->ArgsProduct({{10, 50, 200}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skarm

BENCHMARK_MAIN();
