// `skarm replay --headless FILE` and `skarm verify FILE`: a replay re-run without a window,
// without a server and without touching the player's store.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/replay_file.h"

namespace skarm {

struct ReplayRunResult {
  bool ran = false;  // false: `error` says why the battle could not be re-run
  std::string error;
  bool matched = false;
  ReplayResult result = ReplayResult::Left;
  int32_t trophyChange = 0;
  uint32_t ticks = 0;
  uint64_t finalDigest = 0;
  struct Mismatch {
    uint32_t tick;
    uint64_t expected, got;
  };
  std::vector<Mismatch> mismatches;
};

class Game;
class ReplayPlayer;

// A game of its own for a replay: a store in a temporary folder (gone with it), nothing sent
// to any server, and the replay's player installed with its battle built.
class ReplayGame {
 public:
  // nullptr with `error` when the replay is of another build or its battle cannot be built.
  // `watched`: false for a re-run nobody sees, which leaves out what only shows (the
  // models' poses).
  static std::unique_ptr<ReplayGame> create(const Replay& replay, std::string& error, bool watched = true);
  ~ReplayGame();
  Game& game() { return *game_; }
  ReplayPlayer& player() { return *player_; }
  ReplayRunResult result() const;

 private:
  ReplayGame() = default;
  std::string folder_;
  std::unique_ptr<Game> game_;
  ReplayPlayer* player_ = nullptr;
};

// Re-runs the battle in a ReplayGame, as fast as it goes.
ReplayRunResult rerunReplay(const Replay& replay);

// The commands; each returns the exit code.
int replayHeadless(const std::string& path);
int verifyReplayFile(const std::string& path);
// Every checkpoint that differs, the outcome if it differs, and the verdict; the exit code.
int printReplayComparison(const Replay& replay, const ReplayRunResult& run);

// The verify command's line: {"matched":...,"outcome":...,...}.
std::string verifyJson(const Replay* replay, const std::string& fileDigest, const ReplayRunResult& run);

}  // namespace skarm
