#include "scenes/scene_groups.h"

namespace skarm {

void registerBattleScenes(Engine&) {}

}  // namespace skarm
