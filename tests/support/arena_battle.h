// The arena battle as `skarm --headless` plays it, for the arena benchmarks and for the test
// that holds them to what the program does: the game from its own setup function (every
// system it adds, the physics world's rules among them), a scratch data folder, a server that
// is not there, the random source seeded, the loading scene first and the battle asked for
// by the same script line a tester would write.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/game.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {

class ArenaGame {
 public:
  // Exits the process with a message when the game cannot be set up (a benchmark has no
  // better answer, and a test sees it at once).
  explicit ArenaGame(uint64_t seed);
  ~ArenaGame();
  ArenaGame(const ArenaGame&) = delete;
  ArenaGame& operator=(const ArenaGame&) = delete;

  Game& game() { return *game_; }
  Engine& engine() { return game_->engine(); }

 private:
  TempDir folder_;
  std::unique_ptr<Game> game_;
};

// The script the headless battle runs: the arena at once, then until the menu is back.
std::string arenaBattleScript(long maxFrames);

struct ArenaBattleCounts {
  long frames = 0;        // ticks run, the one that loads the menu included
  uint64_t contacts = 0;  // the physics world's trigger contacts over the whole run
  bool reachedMenu = false;
};

// The headless runner's own loop over arenaBattleScript (script, the network wait, the tick);
// each tick's CPU time but the first (which builds the arena) and the last (which loads the
// menu) goes to `onFrame`.
ArenaBattleCounts playArenaBattle(Game& game, long maxFrames, const std::function<void(double micros)>& onFrame);

}  // namespace skarm::test
