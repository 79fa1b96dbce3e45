#include "scenes/scene_groups.h"

namespace skarm {

void registerAllScenes(Engine& engine) {
  registerStartupScenes(engine);
  registerBattleScenes(engine);
  registerTestScenes(engine);
}

}  // namespace skarm
