// The user-interface components that scene files may name.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerUiComponents(ComponentRegistry& registry);

}  // namespace skarm
