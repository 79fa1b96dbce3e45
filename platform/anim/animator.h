// Animators: boolean parameters ("Move", "Win") that the animation system turns into simple
// procedural poses of a character model (a run cycle, a victory jump).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Object;
class ReferenceMap;

class Animator : public ComponentOf<Animator> {
 public:
  static constexpr const char* kTypeName = "Animator";
  Animator() { wantsFrameCalls_ = false; }

  void setBool(std::string_view name, bool value);
  // An unknown parameter reads as false.
  bool getBool(std::string_view name) const;

  float speed = 1.0f;  // play rate of the cycles

  void awake() override;
  void onEnable() override;
  void visitFields(FieldVisitor& v) override;

 private:
  friend class AnimationSystem;
  // A part of the model with the pose it had before it was first animated; every frame's
  // pose is that rest pose plus this frame's offset, so nothing accumulates.
  // A copy made by instantiate keeps its original's parts at first: `root` tells them apart,
  // and the system moves each to the object at the same place under the copy.
  struct Part {
    Ref<Object> object;
    Ref<Object> root;  // the animator's object when the part joined
    int kind;
    Vec3 restPosition;
    Quat restRotation;
    Vec3 restScale;
  };
  std::vector<std::pair<std::string, bool>> params_;
  std::vector<Part> parts_;
  float runPhase_ = 0;
  float runWeight_ = 0;
  float winTime_ = 0;
  float winWeight_ = 0;
  bool posed_ = false;  // the parts are away from their rest poses
  // The object's tree stamp when the parts were last looked for; a copy has looked for none
  // of its own yet.
  struct PartsSeen {
    PartsSeen() = default;
    PartsSeen(const PartsSeen&) {}
    PartsSeen& operator=(const PartsSeen&) { return *this; }
    uint64_t treeStamp = 0;
  };
  PartsSeen partsSeen_;
};

}  // namespace skarm
