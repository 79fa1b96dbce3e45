// The loading scene: fixed content, so a scene file.
#include "scenes/scene_files.h"
#include "scenes/scene_groups.h"

namespace skarm {

void registerStartupScenes(Engine& engine, const ComponentRegistry& registry) {
  registerSceneFile(engine, registry, "LoadingScene", "loading.yaml");
}

}  // namespace skarm
