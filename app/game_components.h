// Every component type of the game that scene files and scripts may name, from each
// folder's own registration, and the look library's pictures.
#pragma once

namespace skarm {

class ComponentRegistry;

void registerGameComponents(ComponentRegistry& registry);

// One registry of them all for the process, made on first use: for tests and benchmarks
// that build the game's scenes without a Game.
const ComponentRegistry& gameComponents();

}  // namespace skarm
