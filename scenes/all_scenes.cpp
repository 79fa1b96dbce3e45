/*
 * Registers the startup, menu, shop, battle and test scenes in turn, all with the same component
 * registry.
 */
#include "scenes/scene_groups.h"

namespace skarm {

void registerAllScenes(Engine& engine, const ComponentRegistry& registry) {
  registerStartupScenes(engine, registry);
  registerMenuScenes(engine, registry);
  registerShopScenes(engine, registry);
  registerBattleScenes(engine, registry);
  registerTestScenes(engine, registry);
}

}  // namespace skarm
