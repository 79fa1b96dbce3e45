// The Crystor arena's own pieces: the grass, rock and crate templates that the map generator
// copies, its three parents, the generator itself and the fence around the 60x60 field.
// The fighters (player and bot templates) come from the battle scene that uses the kit.
#pragma once

namespace skarm {

class Engine;
class MapGenerator;
class Object;

struct ArenaBlocks {
  Object* grass = nullptr;  // hides: no collider, fighters walk through it
  Object* rock = nullptr;   // blocks: solid
  Object* crate = nullptr;  // solid, tagged "Objects" so bots go for it; breaks into `crateReward`
};

// Templates with their local z axis pointing up, so the generator's quarter turn about the
// copy's own z axis spins a block in place instead of tipping it over.
ArenaBlocks buildArenaBlocks(Engine& engine, Object* crateReward = nullptr);

// The objects "GrassObject", "RockObject" and "PowerupCrateObject" and the generator on an
// object named "MapGenerator", all at the origin; the arena is built when the scene starts.
MapGenerator& buildMapGenerator(Engine& engine, const ArenaBlocks& blocks, Object* playerTemplate,
                                Object* botTemplate);

// Solid walls just outside x 0..60 and z 0..60, so nobody leaves the field.
Object& buildArenaFence(Engine& engine);

}  // namespace skarm
