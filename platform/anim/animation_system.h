// Plays the animators of the scene once a frame, after the late updates, so the pose shown
// is the one of this frame's parameters.
#pragma once

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ref.h"

namespace skarm {

class Animator;

class AnimationSystem : public EngineSystem {
 public:
  void onAfterLateUpdate(Engine& engine) override;
  void onSceneLoaded(Engine& engine) override;

  // For animators (internal).
  void track(Animator& animator);

  // Off: no pose is played at all. Poses are only seen; a battle re-run to check it, which
  // nobody watches, leaves them out.
  void setPosing(bool on);

  // Names of the model parts the animations move, as the character models build them.
  static constexpr const char* kPartNames[] = {"Body", "Head", "ArmL", "ArmR", "LegL", "LegR"};

 private:
  void play(Animator& animator, float dt);
  void findParts(Animator& animator);
  std::vector<Ref<Animator>> animators_;
  std::vector<Object*> partsFound_;  // reused by play() every frame
  bool posing_ = true;
};

}  // namespace skarm
