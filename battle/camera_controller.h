// The battle camera that shows the character chosen in the menu: switches that model on,
// hands its animator to the hero and follows it at the offset it had at scene start.
#pragma once

#include "battle/model_choice.h"
#include "core/utils_my.h"
#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"

namespace skarm {

class Object;
class hero;

class CameraController : public ComponentOf<CameraController> {
 public:
  static constexpr const char* kTypeName = "CameraController";

  Ref<Object> Player;
  Vec3 offset{0, 0, 0};
  Ref<hero> Hero;
  ModelChoice models;  // the fields named as the battle identifiers
  UtilsMy utils;

  void start() override;
  // After every update, so the fighter has already moved in this frame.
  void lateUpdate() override;
  void visitFields(FieldVisitor& v) override;

  // The lower, tilted view the settings' 3D camera option asks for, as fractions of the
  // scene's own view and the height above the fighter's feet it looks at.
  static constexpr float kLowViewHeight = 0.35f;
  static constexpr float kLowViewDistance = 0.7f;
  static constexpr float kLowViewLookHeight = 1.4f;
  void useLowView();

  // The model field for a stored battle identifier; nullptr when none matches exactly.
  Ref<Object>* modelFor(std::u16string_view id);
};

}  // namespace skarm
