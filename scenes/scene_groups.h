// Every scene of the game is registered here, by group.
#pragma once

namespace skarm {

class Engine;

void registerAllScenes(Engine& engine);

// Each group lives in its own file.
void registerStartupScenes(Engine& engine);  // "LoadingScene", and "MenuScene" until the menu exists
void registerBattleScenes(Engine& engine);   // the battle scenes of every mode
void registerTestScenes(Engine& engine);     // fixed scenes for screenshots and benchmarks

}  // namespace skarm
