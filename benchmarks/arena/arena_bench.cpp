// Arena costs: building the Crystor scene (the generated arena), a whole battle of it frame by
// frame, one frame of it in full swing, and one frame as the bot count grows on an open test
// field. Every figure comes with the machine's reference (a fixed CPU loop, "ref_us", timed in
// the same run) and as multiples of it, with the worst frame and p99 beside the mean, and with
// proof of the work done (frames run, trigger contacts, bots standing). The battles run in the
// game as its own setup function makes it, the way `skarm --headless` starts (every system,
// the physics world's layer rules among them); only the controllers-alone field does not.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/game_components.h"
#include "battle/health.h"
#include "benchmarks/support/frame_stats.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "scenes/battle_common.h"
#include "tests/support/arena_battle.h"

namespace skarm {
namespace {

// The controllers-alone field still needs a device store (the camera reads the chosen
// character); a scratch one.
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

std::unique_ptr<Engine> bareEngine() {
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
    auto arena = std::make_unique<test::ArenaGame>(11);
    state.ResumeTiming();
    arena->engine().loadSceneNow("CrystorScene");
    arena->engine().step();
    state.PauseTiming();
    arena.reset();
    state.ResumeTiming();
  }
  state.counters["copies"] = 646;
}
BENCHMARK(BM_BuildCrystorScene)->Unit(benchmark::kMillisecond);

// The player and nine bots in the generated arena, ten seconds in: bots seek, walk and
// attack, projectiles ride and hit, bars and models follow.
void BM_CrystorBattleFrame(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  test::ArenaGame arena(11);
  Engine* engine = &arena.engine();
  engine->loadSceneNow("CrystorScene");
  engine->step();
  engine->step();
  nobodyFalls(*engine);
  for (int i = 0; i < 600; ++i) engine->step();
  const uint64_t contactsBefore = engine->system<PhysicsWorld>()->queryCounts().contacts;
  bench::FrameTimes times;
  for (auto _ : state) times.time([&] { engine->step(); });
  times.report(state, reference);
  state.counters["contacts/frame"] = static_cast<double>(engine->system<PhysicsWorld>()->queryCounts().contacts -
                                                         contactsBefore) /
                                     static_cast<double>(times.count());
  state.counters["bots"] = static_cast<double>(engine->findAllWithTag("Bot").size());
}
BENCHMARK(BM_CrystorBattleFrame)->Unit(benchmark::kMicrosecond);

// A whole battle as the game plays it headless, with the random source seeded: an idle player
// in the arena, asked for from the loading scene by the script line a tester would write,
// until the bots have felled them and the menu loads (at most 6000 frames). The figures cover
// the second frame to the one before the menu loads: the first builds the arena, the last
// switches scenes. The report goes to a server that is not there; it fails quietly.
void BM_CrystorBattleToTheMenu(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  test::ArenaBattleCounts counts;
  for (auto _ : state) {
    test::ArenaGame arena(11);
    counts = test::playArenaBattle(arena.game(), 6000, [&](double micros) { times.add(micros); });
  }
  times.report(state, reference);
  state.counters["frames_to_menu"] = static_cast<double>(counts.frames);
  state.counters["menu_loaded"] = counts.reachedMenu ? 1 : 0;
  state.counters["contacts"] = static_cast<double>(counts.contacts);
}
BENCHMARK(BM_CrystorBattleToTheMenu)->Iterations(1)->Unit(benchmark::kMillisecond);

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
    bot.transform().setPosition(
        {2.0f + spacing * (static_cast<float>(column) + 0.5f), 0, 2.0f + spacing * (static_cast<float>(row) + 0.5f)});
    buildBot(engine, bot, setup);
  }
}

// Mean frame time by (bots, physics), for the growth exponent printed after the run.
std::map<std::pair<int, bool>, double>& fieldMeans() {
  static std::map<std::pair<int, bool>, double> means;
  return means;
}

void BM_BotsFrame(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  const int bots = static_cast<int>(state.range(0));
  const bool systems = state.range(1) != 0;
  // With physics the field runs in the game as it starts; without, on a bare engine, since
  // the game always has its physics world.
  std::unique_ptr<test::ArenaGame> arena;
  std::unique_ptr<Engine> bare;
  if (systems) arena = std::make_unique<test::ArenaGame>(11);
  else bare = bareEngine();
  Engine* engine = systems ? &arena->engine() : bare.get();
  engine->registerScene("Field", [bots, systems](Engine& e) { buildBotField(e, bots, systems); });
  engine->loadSceneNow("Field");
  for (int i = 0; i < 300; ++i) engine->step();
  PhysicsWorld* world = engine->system<PhysicsWorld>();
  const uint64_t contactsBefore = world ? world->queryCounts().contacts : 0;
  bench::FrameTimes times;
  for (auto _ : state) times.time([&] { engine->step(); });
  times.report(state, reference);
  fieldMeans()[{bots, systems}] = times.mean();
  state.counters["per_bot_us"] = times.mean() / bots;
  state.counters["bots_standing"] = static_cast<double>(engine->countWithTag("Bot"));
  if (world)
    state.counters["contacts/frame"] = static_cast<double>(world->queryCounts().contacts - contactsBefore) /
                                       static_cast<double>(times.count());
}
BENCHMARK(BM_BotsFrame)
    ->ArgNames({"bots", "physics"})
    ->ArgsProduct({{10, 50, 200, 400}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// How the bot field's frame grows from 10 to 200 bots: t ~ n^k, k = log(t200 / t10) / log 20.
void printGrowth() {
  for (bool systems : {true, false}) {
    auto& means = fieldMeans();
    auto low = means.find({10, systems}), high = means.find({200, systems});
    if (low == means.end() || high == means.end() || low->second <= 0) continue;
    std::printf("bot field %s physics: growth exponent from 10 to 200 bots %.2f\n", systems ? "with" : "without",
                std::log(high->second / low->second) / std::log(20.0));
  }
}

}  // namespace
}  // namespace skarm

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  skarm::printGrowth();
  benchmark::Shutdown();
  return 0;
}
