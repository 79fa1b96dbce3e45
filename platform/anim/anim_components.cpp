/*
 * Registers Animator with the component registry, so that scene files can name it.
 */
#include "platform/anim/anim_components.h"

#include "platform/anim/animator.h"
#include "platform/engine/component_registry.h"

namespace skarm {

void registerAnimComponents(ComponentRegistry& registry) { registry.add<Animator>(); }

}  // namespace skarm
