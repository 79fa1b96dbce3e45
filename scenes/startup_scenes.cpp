// The loading scene, and the menu scene as a plain title until the menu is built: both are
// fixed content, so both are scene files.
#include "scenes/scene_files.h"
#include "scenes/scene_groups.h"

namespace skarm {

void registerStartupScenes(Engine& engine, const ComponentRegistry& registry) {
  registerSceneFile(engine, registry, "LoadingScene", "loading.yaml");
  registerSceneFile(engine, registry, "MenuScene", "menu_placeholder.yaml");
}

}  // namespace skarm
