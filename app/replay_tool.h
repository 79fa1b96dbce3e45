// `skarm replay --headless FILE` and `skarm verify FILE`: a replay re-run without a window,
// without a server and without touching the player's store.
#pragma once

#include <string>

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

// Re-runs the battle in a game of its own with a store in a temporary folder.
ReplayRunResult rerunReplay(const Replay& replay);

// The commands; each returns the exit code.
int replayHeadless(const std::string& path);
int verifyReplayFile(const std::string& path);

// The verify command's line: {"matched":...,"outcome":...,...}.
std::string verifyJson(const Replay* replay, const std::string& fileDigest, const ReplayRunResult& run);

}  // namespace skarm
