// The physics components that scene files may name.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace skarm
