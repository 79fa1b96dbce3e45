#include "scenes/scene_groups.h"

namespace skarm {

void registerTestScenes(Engine&) {}

}  // namespace skarm
