// Plays a replay: sets the store, the screen and the random source as the recording began,
// builds its battle scene, feeds the recorded input tick by tick, and compares the fighters'
// digest with every recorded checkpoint and the outcome with the recorded one.
#pragma once

#include <string>
#include <vector>

#include "battle/battle_watch.h"
#include "core/replay_file.h"

namespace skarm {

struct ReplayMismatch {
  uint32_t tick;
  uint64_t expected, got;
};

class ReplayPlayer : public BattleWatch {
 public:
  explicit ReplayPlayer(Replay replay) : replay_(std::move(replay)) {}

  // Between frames, once the player is installed: false with `error` when the replay's scene
  // is not a battle of this build.
  bool begin(Engine& engine, std::string& error);

  void onSceneLoading(Engine& engine, std::string_view name) override;
  void onFrameStart(Engine& engine) override;
  void onAfterLateUpdate(Engine& engine) override;
  void onBattleEnd(Engine& engine, bool won, int32_t trophyChange) override;

  // The battle ended, or ran as long as the recording did.
  bool finished() const { return finished_; }
  const Replay& replay() const { return replay_; }
  uint32_t tick() const { return tick_; }
  const std::vector<ReplayMismatch>& mismatches() const { return mismatches_; }
  ReplayResult result() const { return result_; }
  int32_t trophyChange() const { return trophyChange_; }
  uint64_t finalDigest() const { return lastDigest_; }
  // Every checkpoint and the outcome (result, trophy change, ticks, last digest) as recorded.
  bool matched() const;

 private:
  Replay replay_;
  bool started_ = false, finished_ = false, ended_ = false;
  uint32_t tick_ = 0;
  size_t nextInput_ = 0;
  std::vector<Touch> lastTouches_;
  uint64_t lastDigest_ = 0;
  std::vector<ReplayMismatch> mismatches_;
  ReplayResult result_ = ReplayResult::Left;
  int32_t trophyChange_ = 0;
};

}  // namespace skarm
