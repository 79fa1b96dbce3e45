// What the program that runs the game hands to the scenes it builds: the places on this
// device that scene builders need to set controller fields (the data folder for the
// install's device identifier). The program sets it once before the first scene.
#pragma once

#include <string>

namespace skarm {

struct GameContext {
  std::string dataFolder;  // the per-user folder of this install, holding the store
};

const GameContext& gameContext();
void useGameContext(GameContext context);

}  // namespace skarm
