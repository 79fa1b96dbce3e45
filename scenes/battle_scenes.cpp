#include "platform/engine/engine.h"
#include "scenes/battle_common.h"
#include "scenes/scene_groups.h"

namespace skarm {

// The menu's battle action opens one of these by the stored mode.
void registerBattleScenes(Engine& engine, const ComponentRegistry& registry) {
  const ComponentRegistry* r = &registry;
  engine.registerScene("CrystorScene", [r](Engine& e) { buildCrystorScene(e, *r); });
  engine.registerScene("VarlaScene", [r](Engine& e) { buildVarlaScene(e, *r); });
  engine.registerScene("SkarmBallBeachScene", [r](Engine& e) { buildSkarmBallBeachScene(e, *r); });
  engine.registerScene("LastfallScene", [r](Engine& e) { buildLastfallScene(e, *r); });
}

}  // namespace skarm
