#include "scenes/scene_groups.h"

namespace skarm {

void registerStartupScenes(Engine&) {}

}  // namespace skarm
