// Every component type of the game that scene files and scripts may name, from each
// folder's own registration, and the look library's pictures.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerGameComponents(ComponentRegistry& registry);

}  // namespace skarm
