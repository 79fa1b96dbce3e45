#include "scenes/battle_common.h"
#include "scenes/scene_groups.h"
#include "platform/engine/engine.h"

namespace skarm {

// The menu's battle action opens one of these by the stored mode.
void registerBattleScenes(Engine& engine) {
  engine.registerScene("CrystorScene", buildCrystorScene);
  engine.registerScene("VarlaScene", buildVarlaScene);
  engine.registerScene("SkarmBallBeachScene", buildSkarmBallBeachScene);
  engine.registerScene("LastfallScene", buildLastfallScene);
}

}  // namespace skarm
