/*
 * Repeats a recorded battle in the live engine and measures how far it agrees. begin() restores
 * the stored values and loads the scene; the scene hook then restores the random state and sets
 * started_, without which the later hooks do nothing. From there each tick counts up and plays its
 * input at the frame's start, and takes a digest after late update. Once finished_ is set, the
 * tick count, digest and outcome stay fixed for matched() to judge.
 */
#include "replay/replay_player.h"

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"

namespace skarm {

bool ReplayPlayer::begin(Engine& engine, std::string& error) {
  if (!isBattleScene(replay_.scene) || !engine.hasScene(replay_.scene)) {
    error = "the replay's scene \"" + replay_.scene + "\" is not a battle of this build";
    return false;
  }
  // These writes replace the values in the engine's own store, and nothing in this class puts the
  // earlier ones back. They come before the load because the recorder read them as its scene was
  // loading.
  StoredPrefs prefs(prefStore(engine));
  prefs.setString(keys::SkarmerBattle, fromUtf8(replay_.fighter));
  prefs.setString(keys::GameMode, fromUtf8(replay_.mode));
  prefs.setString(keys::Camera3D, fromUtf8(replay_.camera3D));
  prefs.setInt(keys::Trophies, replay_.trophies);
  engine.setScreenSize(replay_.screenWidth, replay_.screenHeight);
  // The recording's scene was built inside the frame before its first tick, whose count the
  // end of that frame then raised.
  engine.setFrameCount(replay_.startFrame);
  if (!engine.loadSceneNow(replay_.scene)) {
    error = "the replay's scene could not be built";
    return false;
  }
  // A recording that began at frame 100 builds its scene at 100 and runs its first tick at 101.
  engine.setFrameCount(replay_.startFrame + 1);
  return true;
}

// The random state is set in the same hook where the recorder captured it, so numbers drawn
// earlier in begin() cannot shift it. Once started, a further load ends the playback, even one of
// the same scene.
void ReplayPlayer::onSceneLoading(Engine& engine, std::string_view name) {
  if (!started_ && name == replay_.scene) {
    started_ = true;
    engine.random().setState({replay_.randomState[0], replay_.randomState[1]});
  } else if (started_ && !finished_) {
    // The battle was left: the recording ends at the same tick if it was left the same way.
    finished_ = true;
  }
}

void ReplayPlayer::onFrameStart(Engine& engine) {
  if (!started_ || finished_) return;
  ++tick_;
  while (nextInput_ < replay_.inputs.size() && replay_.inputs[nextInput_].tick <= tick_) ++nextInput_;
  const ReplayInput none;
  // Inputs are stored only when they change, so the last one reached stays in force. With entries
  // at ticks 5 and 9, ticks 1 to 4 play no input, 5 to 8 the first entry and 9 onwards the second.
  const ReplayInput& in = nextInput_ == 0 ? none : replay_.inputs[nextInput_ - 1];
  std::vector<Touch> touches;
  for (const ReplayTouch& rt : in.touches) {
    Touch t;
    t.fingerId = rt.fingerId;
    t.phase = static_cast<TouchPhase>(rt.phase);
    t.position = {static_cast<float>(rt.x) / kReplayPositionSteps, static_cast<float>(rt.y) / kReplayPositionSteps};
    // As the input system counts it: the move since the finger's touch of the previous frame.
    if (t.phase != TouchPhase::Began)
      for (const Touch& before : lastTouches_)
        if (before.fingerId == t.fingerId) t.deltaPosition = t.position - before.position;
    touches.push_back(t);
  }
  // Copied before the move below empties `touches`; the next tick needs these positions for its
  // deltas.
  lastTouches_ = touches;
  Input& input = engine.input();
  input.playBack(std::move(touches));
  input.setAxis("Horizontal", static_cast<float>(in.horizontal) / kReplayAxisSteps);
  input.setAxis("Vertical", static_cast<float>(in.vertical) / kReplayAxisSteps);
}

void ReplayPlayer::onAfterLateUpdate(Engine& engine) {
  if (!started_ || finished_) return;
  lastDigest_ = fightersDigest(engine);
  if (tick_ % kReplayCheckpointTicks == 0) {
    // With a checkpoint every 60 ticks, tick 60 reads index 0 and tick 120 index 1.
    const size_t i = tick_ / kReplayCheckpointTicks - 1;
    if (i < replay_.checkpoints.size() && replay_.checkpoints[i] != lastDigest_)
      mismatches_.push_back({tick_, replay_.checkpoints[i], lastDigest_});
  }
  // Tested after the digest, so the ending tick is included, as it is in the recording. The tick
  // limit ends a replay whose battle was left without an outcome.
  if (ended_ || tick_ >= replay_.ticks) finished_ = true;
}

void ReplayPlayer::onBattleEnd(Engine&, bool won, int32_t trophyChange) {
  if (!started_ || finished_ || ended_) return;
  ended_ = true;
  result_ = won ? ReplayResult::Won : ReplayResult::Lost;
  trophyChange_ = trophyChange;
}

bool ReplayPlayer::matched() const {
  // A battle that was left can match too, since result_ stays Left until an end is reported.
  return finished_ && mismatches_.empty() && result_ == replay_.result && trophyChange_ == replay_.trophyChange &&
         tick_ == replay_.ticks && lastDigest_ == replay_.finalDigest;
}

}  // namespace skarm
