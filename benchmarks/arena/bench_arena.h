// Battle setups for the arena benchmarks: fighters as the battle scenes build them (body,
// attack, health with its bar, a bot's three animated models), the generated arena, and a
// bare test field with any number of bots.
#pragma once

#include <cstdint>

namespace skarm {

class Engine;

struct BenchFighters {
  int32_t hp = 1000000;  // nobody falls while the frames are timed
};

// Physics world and animation system, as in a battle.
void addBattleSystems(Engine& engine);

// The Crystor arena: kit blocks, the generator, a player and nine bots; built when the
// scene starts, that is in the next frame.
void buildBenchArena(Engine& engine, const BenchFighters& fighters);

// A flat 60x60 field with a player in the middle and `bots` bots on a grid around it.
void buildBotField(Engine& engine, int bots, const BenchFighters& fighters);

}  // namespace skarm
