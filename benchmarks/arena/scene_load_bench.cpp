// Loading the arena again, as every battle start after the first does: the battle interface's
// scene file was parsed at the first load and is kept, so a later load only builds. Beside it,
// in the same run, the interface file alone built from its text (parsed each time, as every
// load did before the parse was kept) and from its kept parse. Figures as multiples of the
// machine's reference loop, with p99 and the worst beside the mean, and the objects built as
// proof of the work.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/game_components.h"
#include "benchmarks/support/frame_stats.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "scenes/battle_common.h"
#include "scenes/scene_files.h"
#include "scenes/scene_groups.h"

namespace skarm {
namespace {

constexpr const char* kInterfaceFile = "battle_hud.yaml";

// Errors are counted, not printed: a load that logged one did not do the work it claims.
std::unique_ptr<Engine> quietEngine(int& errors) {
  auto engine = std::make_unique<Engine>();
  engine->setLogSink([](const std::string&) {});
  engine->setErrorSink([&errors](const std::string&) { ++errors; });
  return engine;
}

size_t objectsUnder(const Object& o) {
  size_t n = 1;
  for (const auto& child : o.children()) n += objectsUnder(*child);
  return n;
}

size_t objectsIn(const Engine& engine) {
  size_t n = 0;
  for (const Object* root : engine.roots()) n += objectsUnder(*root);
  return n;
}

// The arena's scene load only (its first frame, where the generator places the copies, is
// BM_BuildCrystorScene's business), on one engine as the game has one: the first load builds
// the battle systems and parses the interface file; each load after it leaves the previous
// arena and builds a new one.
void BM_ArenaSceneLoadAgain(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  int errors = 0;
  auto engine = quietEngine(errors);
  engine->registerScene("CrystorScene", [](Engine& e) { buildCrystorScene(e, gameComponents()); });
  const double firstStart = bench::nowMicros();
  engine->loadSceneNow("CrystorScene");
  const double first = bench::nowMicros() - firstStart;
  bench::FrameTimes times;
  for (auto _ : state) times.time([&] { engine->loadSceneNow("CrystorScene"); });
  if (errors > 0) state.SkipWithError("the arena's load logged errors");
  times.report(state, reference);
  state.counters["first_us"] = first;
  state.counters["objects"] = static_cast<double>(objectsIn(*engine));
}
BENCHMARK(BM_ArenaSceneLoadAgain)->Unit(benchmark::kMillisecond);

// Each battle scene loaded again, the same way: its fixed part and what its builder adds.
constexpr const char* kBattleScenes[] = {"CrystorScene", "VarlaScene", "SkarmBallBeachScene", "LastfallScene"};

void BM_BattleSceneLoadAgain(benchmark::State& state) {
  const char* scene = kBattleScenes[state.range(0)];
  state.SetLabel(scene);
  const double reference = bench::referenceMicros();
  int errors = 0;
  auto engine = quietEngine(errors);
  registerBattleScenes(*engine, gameComponents());
  engine->loadSceneNow(scene);
  bench::FrameTimes times;
  for (auto _ : state) times.time([&] { engine->loadSceneNow(scene); });
  if (errors > 0) state.SkipWithError("the scene's load logged errors");
  times.report(state, reference);
  state.counters["objects"] = static_cast<double>(objectsIn(*engine));
}
BENCHMARK(BM_BattleSceneLoadAgain)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The interface file alone, each round once from its text and once from the kept parse, each
// into a fresh engine; "kept/text" is the share of the old cost a load still pays.
void BM_BattleInterfaceFile(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  const std::string_view text = sceneFileText(kInterfaceFile).value_or("");
  std::string error;
  const std::unique_ptr<const ParsedSceneFile> kept = ParsedSceneFile::parse(kInterfaceFile, text, error);
  if (!kept) {
    state.SkipWithError(error.c_str());
    return;
  }
  bench::FrameTimes fromText, fromKept;
  size_t objects = 0, objectsFromText = 0;
  bool built = true;
  int errors = 0;
  for (auto _ : state) {
    auto first = quietEngine(errors);
    first->registerScene("Interface", [&](Engine& e) {
      fromText.time([&] { built = loadSceneFile(e, gameComponents(), kInterfaceFile, text, error) && built; });
    });
    first->loadSceneNow("Interface");
    objectsFromText = objectsIn(*first);
    auto second = quietEngine(errors);
    second->registerScene("Interface", [&](Engine& e) {
      fromKept.time([&] { built = buildSceneFile(e, gameComponents(), *kept, error) && built; });
    });
    second->loadSceneNow("Interface");
    objects = objectsIn(*second);
  }
  if (!built || errors > 0) state.SkipWithError(error.c_str());
  if (objects != objectsFromText) state.SkipWithError("the kept parse built another scene than the text");
  fromKept.report(state, reference);
  state.counters["text_mean/ref"] = fromText.mean() / reference;
  state.counters["text_p99/ref"] = fromText.quantile(0.99) / reference;
  state.counters["text_worst/ref"] = fromText.worst() / reference;
  state.counters["kept/text"] = fromKept.mean() / fromText.mean();
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_BattleInterfaceFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skarm
