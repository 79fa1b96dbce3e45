// The main menu: entering it (the scene built from its file with the thirteen figures, then
// its first frame, which paints it from the store) and one frame of it with the figure
// turning under the horizontal axis. Each case reports mean, p99 and worst beside the
// machine's reference loop timed in the same run, with a figure that proves the work was done.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include <unistd.h>

#include "app/game.h"
#include "benchmarks/support/frame_stats.h"
#include "core/settings.h"
#include "core/stored_prefs.h"
#include "platform/ui/elements.h"

namespace skarm {
namespace {

// A game on a store of its own, pointed at a server nobody runs: the menu sends nothing.
struct MenuGame {
  MenuGame() {
    folder = (std::filesystem::temp_directory_path() / ("skarm-menu-bench-" + std::to_string(::getpid()))).string();
    GameSetup setup;
    setup.dataDir = folder;
    setup.serverUrl = "http://127.0.0.1:9";
    setup.seed = 1;
    std::string error;
    game = Game::create(setup, error);
    if (!game) throw std::runtime_error(error);
    StoredPrefs prefs(game->store());
    prefs.setString(keys::NamePlayer, u"Bench");
    prefs.setString(keys::Coins, u"123456");
    prefs.setString(keys::SkarmerBattle, u"tarko");
  }
  ~MenuGame() {
    game.reset();
    useSettings(Settings::defaults());
    std::filesystem::remove_all(folder);
  }
  std::string folder;
  std::unique_ptr<Game> game;
};

void BM_EnterTheMainMenu(benchmark::State& state) {
  MenuGame menu;
  Engine& engine = menu.game->engine();
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  long painted = 0;
  for (auto _ : state) {
    times.time([&] {
      engine.loadSceneNow("MenuScene");
      engine.step();
    });
    Object* name = engine.find("PlayerName");
    if (name && name->getComponent<Text>()->text == u"Bench" && engine.find("tarko")) ++painted;
  }
  times.report(state, reference);
  state.counters["painted"] = static_cast<double>(painted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EnterTheMainMenu)->Unit(benchmark::kMicrosecond);

void BM_MenuFrameWithTheFigureTurning(benchmark::State& state) {
  MenuGame menu;
  Engine& engine = menu.game->engine();
  engine.loadSceneNow("MenuScene");
  engine.step();
  engine.input().setAxis("Horizontal", 1.0f);
  Object* figure = engine.find("tarko");
  if (!figure) throw std::runtime_error("the chosen figure is not shown");
  const Quat before = figure->transform().rotation();
  const double reference = bench::referenceMicros();
  bench::FrameTimes times;
  for (auto _ : state) times.time([&] { engine.step(); });
  times.report(state, reference);
  // 1.5 degrees a frame: the figure really turned.
  const float turned = glm::degrees(glm::angle(figure->transform().rotation() * glm::inverse(before)));
  state.counters["turned_deg"] = turned;
}
BENCHMARK(BM_MenuFrameWithTheFigureTurning)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace skarm
BENCHMARK_MAIN();
