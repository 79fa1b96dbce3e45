/*
 * Keeps an animator's named switches and signs it up with the animation system, which reads them
 * each frame to pose the model.
 */
#include "platform/anim/animator.h"

#include "platform/anim/animation_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"

namespace skarm {

// The list is searched in order and a new name is appended, so each name has one entry.
void Animator::setBool(std::string_view name, bool value) {
  for (auto& [key, current] : params_)
    if (key == name) {
      current = value;
      return;
    }
  params_.emplace_back(std::string(name), value);
}

bool Animator::getBool(std::string_view name) const {
  for (const auto& [key, value] : params_)
    if (key == name) return value;
  return false;
}

void Animator::awake() {
  if (auto* system = engine().system<AnimationSystem>()) system->track(*this);
}

// Repeats the sign-up from awake(), as setPosing(false) empties the system's list; track() ignores
// an animator it already holds.
void Animator::onEnable() {
  if (auto* system = engine().system<AnimationSystem>()) system->track(*this);
}

void Animator::visitFields(FieldVisitor& v) { v.field("speed", speed); }

}  // namespace skarm
