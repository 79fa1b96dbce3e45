// Records every battle of a run as a replay: the scene, the random source's state and the
// stored values as the battle began, each change of input, a digest of the fighters every 60
// ticks and the outcome. A finished replay goes to the folder given (keeping the newest
// `keep` there, when that is not 0) and to whoever asked to hear of it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "battle/battle_watch.h"
#include "core/replay_file.h"
#include "net/battle_seed.h"

namespace skarm {

class BattleRecorder : public BattleWatch {
 public:
  // `folder` "" keeps replays in memory only (for the listener). With `sendReports` the
  // recorder posts each battle's "add_trophies" report itself, with the replay in it.
  BattleRecorder(std::string folder, size_t keep, bool sendReports = false);
  bool sendsReport() const override { return sendReports_ && current_.has_value(); }
  bool playedOffline() const override { return sendReports_ && current_.has_value() && offline_; }

  void onSceneLoading(Engine& engine, std::string_view name) override;
  void onFrameStart(Engine& engine) override;
  void onAfterLateUpdate(Engine& engine) override;
  void onBattleEnd(Engine& engine, bool won, int32_t trophyChange) override;
  // A battle still going when the game ends is kept as left, up to its last tick.
  void onShutdown(Engine& engine, double maxWaitSeconds) override;

  // Hears each replay as it is finished, with its file's bytes.
  void setListener(std::function<void(const Replay&, const std::string& file)> listener) {
    listener_ = std::move(listener);
  }
  // The last write's trouble, "" when it went well (a full disk must not stop the game).
  const std::string& lastError() const { return lastError_; }
  const std::string& lastFile() const { return lastFile_; }

 private:
  void finish(Engine* engine);

  std::string folder_;
  size_t keep_;
  bool sendReports_;
  BattleSeeds seeds_;
  bool offline_ = false;  // this battle began with no seed because the server could not be reached
  bool askDue_ = false;   // a seed is to be asked for on the next tick
  std::function<void(const Replay&, const std::string&)> listener_;
  std::optional<Replay> current_;
  ReplayInput lastInput_;
  uint32_t tick_ = 0;
  uint64_t lastDigest_ = 0;
  bool ended_ = false;
  std::string lastError_, lastFile_;
};

// This tick's input as a replay holds it.
ReplayInput replayInputOf(const Input& input, uint32_t tick);

}  // namespace skarm
