// The engine's own components that scene files may name: cameras, the light, renderers.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerEngineComponents(ComponentRegistry& registry);

}  // namespace skarm
