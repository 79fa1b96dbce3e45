// The battle's frames as one program that builds both natively and for the browser, so the
// two can be compared in the same run (benchmarks/web/run.sh): the Crystor arena in full swing
// (nobody falls, ten seconds in, then 1200 timed frames), and a whole seeded battle of an idle
// player until the bots have felled them and the menu loads. A browser has no CPU clock, only
// performance.now() (the page is cross-origin isolated for its fine resolution), so both builds
// time the same step call on the wall clock: like with like. A busy machine slows both, and
// the reference loop, timed the same way in the same run, shows by how much. Prints one line:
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
#include <cstdlib>
#include <ctime>
#include <exception>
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
#else
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
#endif
}

// The same fixed loop as the other benchmarks' reference: about a millisecond of one core. Its
// best of several runs, as the frames are: a browser runs the first calls of a function on its
// quick baseline compiler and only later on its optimised code.
double referenceMicros() {
  double best = 0;
  volatile uint64_t sink = 0;
  for (int r = 0; r < 9; ++r) {
    const double start = nowMicros();
    sink = sink + bench::referenceLoop();
    const double took = nowMicros() - start;
    if (r == 0 || took < best) best = took;
  }
  return best;
}

std::string json(const bench::FrameSamples& times) {
  char text[160];
  std::snprintf(text, sizeof text, "\"frames\":%zu,\"mean_us\":%.2f,\"p99_us\":%.2f,\"worst_us\":%.2f", times.count(),
                times.mean(), times.quantile(0.99), times.worst());
  return text;
}

// Each frame's time as the least over several plays of the same battle, which plays the same
// every time: what a busy neighbour takes from a frame differs from one play to the next, the
// frame's own work does not. Every play's frames are kept as well, for the figure as it was.
class FramesOverPlays {
 public:
  void add(size_t frame, double micros) {
    all_.add(micros);
    if (frame >= best_.size()) best_.resize(frame + 1, micros);
    best_[frame] = std::min(best_[frame], micros);
  }
  std::string json() const {
    bench::FrameSamples best;
    for (double b : best_) best.add(b);
    return skarm::json(best) + ",\"every_play\":{" + skarm::json(all_) + "}";
  }

 private:
  std::vector<double> best_;
  bench::FrameSamples all_;
};

std::unique_ptr<Engine> battleEngine(PrefStore& store) {
  auto engine = std::make_unique<Engine>();
  engine->setLogSink([](const std::string&) {});
  engine->setErrorSink([](const std::string&) {});
  engine->addSystem(std::make_unique<StoreSystem>(store));
  engine->registerScene("CrystorScene", [](Engine& e) { buildCrystorScene(e, gameComponents()); });
  return engine;
}

std::string fullSwing(PrefStore& store, int plays) {
  FramesOverPlays times;
  uint64_t contacts = 0;
  size_t bots = 0;
  bool same = true;
  for (int play = 0; play < plays; ++play) {
    auto engine = battleEngine(store);
    engine->loadSceneNow("CrystorScene");
    engine->step();
    engine->step();
    for (const char* tag : {"Player", "Bot"})
      for (Object* o : engine->findAllWithTag(tag))
        if (Health* h = o->getComponentInChildren<Health>()) h->maximumHp = h->hp = 1000000;
    for (int i = 0; i < 600; ++i) engine->step();
    const uint64_t contactsBefore = engine->system<PhysicsWorld>()->queryCounts().contacts;
    for (size_t i = 0; i < 1200; ++i) {
      const double start = nowMicros();
      engine->step();
      times.add(i, nowMicros() - start);
    }
    const uint64_t c = engine->system<PhysicsWorld>()->queryCounts().contacts - contactsBefore;
    const size_t b = engine->findAllWithTag("Bot").size();
    if (play > 0 && (c != contacts || b != bots)) same = false;
    contacts = c;
    bots = b;
  }
  return "{" + times.json() + ",\"plays\":" + std::to_string(plays) + ",\"contacts\":" + std::to_string(contacts) +
         ",\"bots\":" + std::to_string(bots) + ",\"same_every_play\":" + (same ? "true" : "false") + "}";
}

std::string toTheMenu(PrefStore& store, int plays) {
  Settings settings = Settings::defaults();
  settings.ServerBaseUrl = "http://127.0.0.1:9";  // the report fails quietly
  useSettings(settings);
  FramesOverPlays times;
  long frames = 0;
  bool menu = true, same = true;
  for (int play = 0; play < plays; ++play) {
    HttpClient http;
    http.setOffline(true);
    auto engine = battleEngine(store);
    engine->addSystem(std::make_unique<HttpSystem>(http));
    engine->random().setSeed(11);
    engine->registerScene("MenuScene", [](Engine&) {});
    engine->loadSceneNow("CrystorScene");
    engine->step();
    long f = 1;
    for (; f < 6000; ++f) {
      const double start = nowMicros();
      engine->step();
      const double took = nowMicros() - start;
      if (engine->activeSceneName() == "MenuScene") break;
      times.add(static_cast<size_t>(f - 1), took);
    }
    menu = menu && engine->activeSceneName() == "MenuScene";
    if (play > 0 && f + 1 != frames) same = false;
    frames = f + 1;
  }
  useSettings(Settings::defaults());
  return "{" + times.json() + ",\"plays\":" + std::to_string(plays) + ",\"frames_to_menu\":" + std::to_string(frames) +
         ",\"menu_loaded\":" + (menu ? "true" : "false") + ",\"same_every_play\":" + (same ? "true" : "false") + "}";
}

int run(int argc, char** argv) {
  // A scratch store: the camera reads the chosen character from it.
  const std::string folder = argc > 1 ? argv[1] : "/tmp/skarm_battle_frames";
  std::string error;
  auto store = PrefStore::open(folder + "/prefs.sqlite3", error);
  if (!store) {
    std::fprintf(stderr, "battle_frames: no scratch store: %s\n", error.c_str());
    return 1;
  }
  // Plays of each battle; each frame's figure is its best play.
  const int plays = argc > 2 ? std::atoi(argv[2]) : 5;
  if (plays < 1 || plays > 100) {
    std::fprintf(stderr, "battle_frames: plays must be 1 to 100 (got \"%s\")\n", argv[2]);
    return 2;
  }
  const double referenceBefore = referenceMicros();
  const std::string swing = fullSwing(*store, plays);
  const std::string menu = toTheMenu(*store, plays);
  const double reference = std::min(referenceBefore, referenceMicros());
  std::printf("battle-frames {\"reference_us\":%.2f,\"swing\":%s,\"to_menu\":%s}\n", reference, swing.c_str(),
              menu.c_str());
  std::fflush(stdout);
  return 0;
}

}  // namespace
}  // namespace skarm

int main(int argc, char** argv) {
  try {
    return skarm::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "battle_frames: %s\n", e.what());
    return 1;
  }
}
