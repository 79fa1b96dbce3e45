/*
 * Plays one scripted battle in a real game and measures it. ArenaGame builds the game with a given
 * seed on its own scratch folder; playArenaBattle then ticks whichever game it is handed until the
 * script stops running, collecting CPU times and passing them on only after the loop.
 */
#include "tests/support/arena_battle.h"

#include <time.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/script_runner.h"
#include "core/settings.h"
#include "platform/physics/physics_world.h"

namespace skarm::test {

namespace {

// CPU time of the calling thread alone, so sleeping and the work of other threads do not count; 2
// s and 500000 ns come out as 2000500.
double threadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

}  // namespace

ArenaGame::ArenaGame(uint64_t seed) {
  GameSetup setup;
  setup.dataDir = folder_.path();
  // Port 9 (discard) answers nothing: the end-of-battle report fails quietly, as it does
  // for a player without a network.
  setup.serverUrl = "http://127.0.0.1:9";
  setup.seed = seed;
  std::string error;
  game_ = Game::create(setup, error);
  if (!game_) {
    std::fprintf(stderr, "arena battle: the game could not be set up: %s\n", error.c_str());
    std::exit(1);
  }
  game_->engine().setLogSink([](const std::string&) {});
  game_->engine().setErrorSink([](const std::string&) {});
  if (!game_->begin()) {
    std::fprintf(stderr, "arena battle: the first scene could not be loaded\n");
    std::exit(1);
  }
}

ArenaGame::~ArenaGame() {
  // The game is torn down before the settings change; folder_ goes after this body, so the folder
  // outlives the game.
  game_.reset();
  useSettings(Settings::defaults());
}

std::string arenaBattleScript(long maxFrames) {
  return "load-scene CrystorScene\nuntil-scene MenuScene " + std::to_string(maxFrames) + "\n";
}

ArenaBattleCounts playArenaBattle(Game& game, long maxFrames, const std::function<void(double micros)>& onFrame) {
  std::string error;
  auto script = ScriptRunner::parse(arenaBattleScript(maxFrames), "arena battle", error);
  if (!script) {
    std::fprintf(stderr, "arena battle: %s\n", error.c_str());
    std::exit(1);
  }
  script->setRegistry(&game.registry());
  Engine& engine = game.engine();
  ArenaBattleCounts counts;
  std::vector<double> times;
  while (script->beforeTick(engine) == ScriptRunner::Status::Running) {
    if (game.http().inFlight() > 0) game.http().waitForActivity(Engine::kTickSeconds);
    const double start = threadMicros();
    engine.step();
    times.push_back(threadMicros() - start);
    ++counts.frames;
  }
  counts.reachedMenu = engine.activeSceneName() == "MenuScene";
  if (PhysicsWorld* world = engine.system<PhysicsWorld>()) counts.contacts = world->queryCounts().contacts;
  // Written as `i + 1` because `size() - 1` would wrap round on an empty list. Five ticks report
  // indices 1 to 3; two or fewer report none.
  for (size_t i = 1; i + 1 < times.size(); ++i) onFrame(times[i]);
  return counts;
}

}  // namespace skarm::test
