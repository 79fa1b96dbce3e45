#include "replay/battle_recorder.h"

#include <cmath>

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "core/trophy_rule.h"
#include "net/event_report.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"
#include "replay/replay_folder.h"
#include "replay_build_id.h"

namespace skarm {

static_assert(Input::kPositionSteps == kReplayPositionSteps && Input::kAxisSteps == kReplayAxisSteps,
              "a replay holds input in the steps the input system rounds it to");

ReplayInput replayInputOf(const Input& input, uint32_t tick) {
  ReplayInput in;
  in.tick = tick;
  const int count = std::min(input.touchCount(), static_cast<int>(kReplayMaxTouches));
  for (int i = 0; i < count; ++i) {
    const Touch& t = input.getTouch(i);
    in.touches.push_back({t.fingerId, static_cast<uint8_t>(t.phase),
                          static_cast<int32_t>(std::lround(t.position.x * kReplayPositionSteps)),
                          static_cast<int32_t>(std::lround(t.position.y * kReplayPositionSteps))});
  }
  in.horizontal = static_cast<int32_t>(std::lround(input.getAxis("Horizontal") * kReplayAxisSteps));
  in.vertical = static_cast<int32_t>(std::lround(input.getAxis("Vertical") * kReplayAxisSteps));
  return in;
}

BattleRecorder::BattleRecorder(std::string folder, size_t keep, bool sendReports)
    : folder_(std::move(folder)), keep_(keep), sendReports_(sendReports) {}

void BattleRecorder::onSceneLoading(Engine& engine, std::string_view name) {
  // A battle left by its menu (or by a scene load of a script) is kept too, as left.
  if (current_) finish(nullptr);
  if (!isBattleScene(name)) {
    // The menu's time is the seed's time to come, long before the next battle starts. It is
    // asked for in the scene's first tick, not while the scene is built, and not by the
    // loading screen, which makes way for the menu as soon as the login is in: a reply still
    // on its way when the menu's first tick starts would have the headless runner give it
    // that tick's time first, for a seed the first frame does not show. No battle can start
    // before the menu's first tick.
    askDue_ = sendReports_ && name != "LoadingScene";
    return;
  }
  askDue_ = false;
  offline_ = false;
  if (sendReports_) {
    // The server's seed is the battle's whole random state, so its replay shows it.
    if (auto seed = seeds_.take()) engine.random().setState({(*seed)[0], (*seed)[1]});
    else offline_ = seeds_.lastAskFailed();
  }
  Replay r;
  r.buildId = kReplayBuildId;
  r.scene = std::string(name);
  const Random::State state = engine.random().state();
  r.randomState = {state.a, state.b};
  r.startFrame = engine.frameCount();
  r.screenWidth = engine.screenWidth();
  r.screenHeight = engine.screenHeight();
  StoredPrefs prefs(prefStore(engine));
  r.fighter = toUtf8(prefs.getString(keys::SkarmerBattle));
  r.mode = toUtf8(prefs.getString(keys::GameMode));
  r.camera3D = toUtf8(prefs.getString(keys::Camera3D));
  r.trophies = prefs.getInt(keys::Trophies);
  current_ = std::move(r);
  lastInput_ = ReplayInput{};
  tick_ = 0;
  lastDigest_ = 0;
  ended_ = false;
}

void BattleRecorder::onFrameStart(Engine& engine) {
  if (askDue_) {
    askDue_ = false;
    seeds_.askAhead(engine);
  }
  if (!current_ || ended_) return;
  ++tick_;
  ReplayInput in = replayInputOf(engine.input(), tick_);
  in.tick = lastInput_.tick;
  if (in == lastInput_) return;
  in.tick = tick_;
  current_->inputs.push_back(in);
  lastInput_ = std::move(in);
}

void BattleRecorder::onAfterLateUpdate(Engine& engine) {
  if (!current_ || (ended_ && current_->ticks != 0)) return;
  lastDigest_ = fightersDigest(engine);
  if (tick_ % kReplayCheckpointTicks == 0) current_->checkpoints.push_back(lastDigest_);
  // The last tick a battle can have: recording stops there rather than growing without end.
  if (tick_ >= kReplayMaxTicks) finish(nullptr);
  else if (ended_) {
    current_->ticks = tick_;
    current_->finalDigest = lastDigest_;
    // The ending tick is whole: the replay is too, and the report can go with it.
    finish(&engine);
  }
}

void BattleRecorder::onBattleEnd(Engine&, bool won, int32_t trophyChange) {
  if (!current_ || ended_) return;
  ended_ = true;
  current_->result = won ? ReplayResult::Won : ReplayResult::Lost;
  current_->trophyChange = trophyChange;
}

void BattleRecorder::onShutdown(Engine&, double) {
  if (current_) finish(nullptr);
}

void BattleRecorder::finish(Engine* engine) {
  Replay r = std::move(*current_);
  current_.reset();
  if (r.ticks == 0) {
    r.ticks = tick_;
    r.finalDigest = lastDigest_;
  }
  const std::string file = encodeReplay(r);
  lastError_.clear();
  if (!folder_.empty()) lastFile_ = writeReplayFile(folder_, file, keep_, lastError_);
  if (listener_) listener_(r, file);
  if (engine && sendReports_ && r.result != ReplayResult::Left)
    postBattleReport(*engine, r.result == ReplayResult::Won ? trophies::kWinReport : trophies::kLossReport, file);
}

}  // namespace skarm
