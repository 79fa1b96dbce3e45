// The battle's frames as one program that builds both natively and for the browser, so the
// two can be compared in the same run (benchmarks/web/run.sh): the Crystor arena in full swing
// (nobody falls, ten seconds in, then 1200 timed frames), and a whole seeded battle of an idle
// player until the bots have felled them and the menu loads. Frames are timed on the thread's
// CPU clock, as the other benchmarks do, so a busy neighbour on the machine does not make a
// native frame look slow; a browser has no CPU clock, so there it is performance.now() (the
// page is cross-origin isolated for its fine resolution). Prints one line:
//
//   battle-frames {"reference_us":..,"swing":{..},"to_menu":{..}}
//
// with mean, p99 and worst in microseconds, the frame counts, and proof of the work done (the
// trigger contacts, the bots standing, the frame at which the menu loaded: with the same seed
// and the same build inputs it must be the same frame in both builds).
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/game_components.h"
#include "battle/health.h"
#include "benchmarks/support/frame_samples.h"
#include "core/settings.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/physics/physics_world.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "scenes/battle_common.h"

namespace skarm {
namespace {

double nowMicros() {
#ifdef __EMSCRIPTEN__
  return emscripten_get_now() * 1000.0;  // performance.now(), milliseconds
#endif
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

// The same fixed loop as the other benchmarks' reference: about a millisecond of one core.
double referenceMicros() {
  std::vector<double> runs;
  volatile uint64_t sink = 0;
  for (int r = 0; r < 9; ++r) {
    const double start = nowMicros();
    sink = sink + bench::referenceLoop();
    runs.push_back(nowMicros() - start);
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

std::string json(const bench::FrameSamples& times) {
  char text[160];
  std::snprintf(text, sizeof text, "\"frames\":%zu,\"mean_us\":%.2f,\"p99_us\":%.2f,\"worst_us\":%.2f", times.count(),
                times.mean(), times.quantile(0.99), times.worst());
  return text;
}

std::unique_ptr<Engine> battleEngine(PrefStore& store) {
  auto engine = std::make_unique<Engine>();
  engine->setLogSink([](const std::string&) {});
  engine->setErrorSink([](const std::string&) {});
  engine->addSystem(std::make_unique<StoreSystem>(store));
  engine->registerScene("CrystorScene", [](Engine& e) { buildCrystorScene(e, gameComponents()); });
  return engine;
}

std::string fullSwing(PrefStore& store) {
  auto engine = battleEngine(store);
  engine->loadSceneNow("CrystorScene");
  engine->step();
  engine->step();
  for (const char* tag : {"Player", "Bot"})
    for (Object* o : engine->findAllWithTag(tag))
      if (Health* h = o->getComponentInChildren<Health>()) h->maximumHp = h->hp = 1000000;
  for (int i = 0; i < 600; ++i) engine->step();
  const uint64_t contactsBefore = engine->system<PhysicsWorld>()->queryCounts().contacts;
  bench::FrameSamples times;
  for (int i = 0; i < 1200; ++i) {
    const double start = nowMicros();
    engine->step();
    times.add(nowMicros() - start);
  }
  const uint64_t contacts = engine->system<PhysicsWorld>()->queryCounts().contacts - contactsBefore;
  return "{" + json(times) + ",\"contacts\":" + std::to_string(contacts) +
         ",\"bots\":" + std::to_string(engine->findAllWithTag("Bot").size()) + "}";
}

std::string toTheMenu(PrefStore& store) {
  Settings settings = Settings::defaults();
  settings.ServerBaseUrl = "http://127.0.0.1:9";  // the report fails quietly
  useSettings(settings);
  HttpClient http;
  http.setOffline(true);
  auto engine = battleEngine(store);
  engine->addSystem(std::make_unique<HttpSystem>(http));
  engine->random().setSeed(11);
  engine->registerScene("MenuScene", [](Engine&) {});
  engine->loadSceneNow("CrystorScene");
  engine->step();
  bench::FrameSamples times;
  long frames = 1;
  for (; frames < 6000; ++frames) {
    const double start = nowMicros();
    engine->step();
    const double took = nowMicros() - start;
    if (engine->activeSceneName() == "MenuScene") break;
    times.add(took);
  }
  const bool menu = engine->activeSceneName() == "MenuScene";
  useSettings(Settings::defaults());
  return "{" + json(times) + ",\"frames_to_menu\":" + std::to_string(frames + 1) +
         ",\"menu_loaded\":" + (menu ? "true" : "false") + "}";
}

}  // namespace
}  // namespace skarm

int main(int argc, char** argv) {
  // A scratch store: the camera reads the chosen character from it.
  const std::string folder = argc > 1 ? argv[1] : "/tmp/skarm_battle_frames";
  std::string error;
  auto store = skarm::PrefStore::open(folder + "/prefs.sqlite3", error);
  if (!store) {
    std::fprintf(stderr, "battle_frames: no scratch store: %s\n", error.c_str());
    return 1;
  }
  const double reference = skarm::referenceMicros();
  const std::string swing = skarm::fullSwing(*store);
  const std::string menu = skarm::toTheMenu(*store);
  std::printf("battle-frames {\"reference_us\":%.2f,\"swing\":%s,\"to_menu\":%s}\n", reference, swing.c_str(),
              menu.c_str());
  std::fflush(stdout);
  return 0;
}
