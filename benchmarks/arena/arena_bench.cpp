// Arena costs: building the Crystor scene (the generated arena), one frame of its battle, and
// one frame per bot as the bot count grows on an open test field.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "battle/health.h"
#include "platform/store/store_system.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "platform/store/pref_store.h"
#include "scenes/battle_common.h"

namespace skarm {
namespace {

// A battle needs a device store (the camera reads the chosen character); a scratch one.
class ScratchStore {
 public:
  ScratchStore() {
    folder_ = std::filesystem::temp_directory_path() / ("arena_bench_" + std::to_string(::getpid()));
    std::string error;
    store_ = PrefStore::open((folder_ / "prefs.db").string(), error);
    if (!store_) {
      std::fprintf(stderr, "arena_bench: no scratch store: %s\n", error.c_str());
      std::exit(1);
    }
  }
  ~ScratchStore() {
    store_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  PrefStore& store() { return *store_; }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<PrefStore> store_;
};

ScratchStore& scratch() {
  static ScratchStore s;
  return s;
}

std::unique_ptr<Engine> battleEngine() {
  auto engine = std::make_unique<Engine>();
  engine->setLogSink([](const std::string&) {});
  engine->setErrorSink([](const std::string&) {});
  engine->addSystem(std::make_unique<StoreSystem>(scratch().store()));
  return engine;
}

// Keeps every fighter standing, so the timed frames stay a battle in full swing.
void nobodyFalls(Engine& engine) {
  for (const char* tag : {"Player", "Bot"})
    for (Object* o : engine.findAllWithTag(tag))
      if (Health* h = o->getComponentInChildren<Health>()) h->maximumHp = h->hp = 1000000;
}

// Loading the scene and its first frame, in which the generator places all 646 copies.
void BM_BuildCrystorScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = battleEngine();
    engine->registerScene("CrystorScene", buildCrystorScene);
    state.ResumeTiming();
    engine->loadSceneNow("CrystorScene");
    engine->step();
    state.PauseTiming();
    engine.reset();
    state.ResumeTiming();
  }
  state.counters["copies"] = 646;
}
BENCHMARK(BM_BuildCrystorScene)->Unit(benchmark::kMillisecond);

// The player and nine bots in the generated arena, ten seconds in: bots seek, walk and
// attack, projectiles ride and hit, bars and models follow.
void BM_CrystorBattleFrame(benchmark::State& state) {
  auto engine = battleEngine();
  engine->registerScene("CrystorScene", buildCrystorScene);
  engine->loadSceneNow("CrystorScene");
  engine->step();
  engine->step();
  nobodyFalls(*engine);
  for (int i = 0; i < 600; ++i) engine->step();
  for (auto _ : state) engine->step();
  state.counters["bots"] = static_cast<double>(engine->findAllWithTag("Bot").size());
}
BENCHMARK(BM_CrystorBattleFrame)->Unit(benchmark::kMicrosecond);

// Bots as the battle scenes build them on a flat 60x60 field around a standing player;
// "per_bot" is the frame's cost divided by the bot count. Without the battle systems
// (physics 0) the figure is what the controllers cost alone.
void buildBotField(Engine& engine, int bots, bool systems) {
  if (systems) ensureBattleSystems(engine);
  buildGround(engine, "Floor", {30, 0, 30}, {60, 60}, 0, colors::White);
  Object& player = engine.createObject("Player");
  player.setTag("Player");
  player.transform().setPosition({30, 0, 30});
  player.addComponent<CapsuleCollider>().center = {0, 1, 0};
  player.addComponent<Health>().maximumHp = 1000000;
  BotSetup setup;
  setup.stats.maximumHp = 1000000;
  setup.looks = {u"tarko", u"zuda", u"nilo"};
  setup.projectileTemplate = &buildProjectileTemplate(engine, "BotProjectile", colors::White);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(bots))));
  const float spacing = 56.0f / static_cast<float>(side);
  for (int i = 0; i < bots; ++i) {
    Object& bot = engine.createObject("Bot");
    const int row = i / side, column = i % side;
    bot.transform().setPosition({2.0f + spacing * (static_cast<float>(column) + 0.5f), 0,
                                 2.0f + spacing * (static_cast<float>(row) + 0.5f)});
    buildBot(engine, bot, setup);
  }
}

void BM_BotsFrame(benchmark::State& state) {
  const int bots = static_cast<int>(state.range(0));
  const bool systems = state.range(1) != 0;
  auto engine = battleEngine();
  engine->registerScene("Field", [bots, systems](Engine& e) { buildBotField(e, bots, systems); });
  engine->loadSceneNow("Field");
  for (int i = 0; i < 300; ++i) engine->step();
  for (auto _ : state) engine->step();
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
