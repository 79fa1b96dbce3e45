// The animation components that scene files may name.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerAnimComponents(ComponentRegistry& registry);

}  // namespace skarm
