// Entering the character shop: the scene built from its file with its thirteen generated
// models, and its three slot routines' six requests answered by a server on 127.0.0.1, run
// the way the headless build runs frames. Reports the frames and the wall milliseconds until
// every price label is written (mean, p99, worst), the CPU time of those frames beside the
// machine's reference loop timed in the same run, and counts that prove the slots were filled.
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/game_components.h"
#include "benchmarks/support/frame_stats.h"
#include "core/settings.h"
#include "menu/game_context.h"
#include "platform/anim/animation_system.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "scenes/scene_groups.h"
#include "shop/shop_character_load.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

bool filled(const Ref<Text>& label) { return label && label->text.size() > 5 && label->text != u"..."; }

void BM_EnterCharacterShop(benchmark::State& state) {
  const double reference = bench::referenceMicros();
  test::ScriptedServer server;
  const char* names[] = {"Zuda", "Pimi", "Gorv"};
  for (int slot = 1; slot <= 3; ++slot) {
    server.script("/shop/characters_slot" + std::to_string(slot) + "/name", {names[slot - 1]});
    server.script("/shop/characters_slot" + std::to_string(slot) + "/cost", {"300"});
  }
  Settings settings = Settings::defaults();
  settings.ServerBaseUrl = server.baseUrl();
  useSettings(settings);
  test::TempDir dir;
  std::string error;
  auto store = PrefStore::open(dir.file("prefs.sqlite3"), error);
  HttpClient http;
  ComponentRegistry registry;
  Engine engine;
  engine.addSystem(std::make_unique<StoreSystem>(*store));
  engine.addSystem(std::make_unique<HttpSystem>(http));
  engine.addSystem(std::make_unique<UiEventSystem>());
  engine.addSystem(std::make_unique<AnimationSystem>());
  useGameContext({dir.path() + "/"});
  registerGameComponents(registry);
  registerAllScenes(engine, registry);

  bench::FrameTimes frames;       // CPU time of every frame of an entry
  bench::FrameTimes entries;      // wall ms of whole entries, as microseconds
  bench::FrameTimes frameCounts;  // frames per entry
  long slotsFilled = 0, modelsShown = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::nowMicros();
    engine.loadSceneNow("CharacterShop");
    frames.add(bench::nowMicros() - cpuStart);  // building the scene counts as its first frame
    Object* controller = engine.find("ShopController");
    ShopCharacterLoad* load = controller ? controller->getComponent<ShopCharacterLoad>() : nullptr;
    if (!load) {
      state.SkipWithError("the character shop did not build");
      break;
    }
    int count = 0;
    while (!(filled(load->buttonSlot1) && filled(load->buttonSlot2) && filled(load->buttonSlot3)) && count < 600) {
      if (http.inFlight() > 0) http.waitForActivity(Engine::kTickSeconds);
      frames.time([&] { engine.step(); });
      ++count;
    }
    entries.add(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    frameCounts.add(count);
    slotsFilled += filled(load->buttonSlot1) + filled(load->buttonSlot2) + filled(load->buttonSlot3);
    for (const Ref<Object>& model : load->skarmers) modelsShown += model && model->activeSelf();
  }
  frames.report(state, reference);
  state.counters["entry_ms_mean"] = entries.mean() / 1000;
  state.counters["entry_ms_p99"] = entries.quantile(0.99) / 1000;
  state.counters["entry_ms_worst"] = entries.worst() / 1000;
  state.counters["entry/ref"] = entries.mean() / reference;
  state.counters["entry_frames_mean"] = frameCounts.mean();
  state.counters["entry_frames_worst"] = frameCounts.worst();
  state.counters["slots_filled"] = static_cast<double>(slotsFilled) / static_cast<double>(state.iterations());
  state.counters["models_shown"] = static_cast<double>(modelsShown) / static_cast<double>(state.iterations());
  useSettings(Settings::defaults());
}
BENCHMARK(BM_EnterCharacterShop)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
}  // namespace skarm

BENCHMARK_MAIN();
