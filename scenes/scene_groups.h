// Every scene of the game is registered here, by group.
#pragma once

namespace skarm {

class ComponentRegistry;
class Engine;

// The registry names the components scene files use; it must outlive the engine.
void registerAllScenes(Engine& engine, const ComponentRegistry& registry);

// Each group lives in its own file.
// "LoadingScene".
void registerStartupScenes(Engine& engine, const ComponentRegistry& registry);
// "MenuScene", the choice screens, the settings, "infoScene", "DebugScene" and "Game".
void registerMenuScenes(Engine& engine, const ComponentRegistry& registry);
// Parses the main menu's scene file, most of the menu's build, ahead of its first load (on any
// thread).
void parseMenuSceneFileAhead();
// "ShopScene", the reward screens, the reveal, "CharacterShop" and "ShopPromo".
void registerShopScenes(Engine& engine, const ComponentRegistry& registry);
void registerBattleScenes(Engine& engine, const ComponentRegistry& registry);  // the battle scenes of every mode
void registerTestScenes(Engine& engine, const ComponentRegistry& registry);    // scenes for screenshots and benchmarks

}  // namespace skarm
