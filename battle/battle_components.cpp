/*
 * Adds the battle's component types to the given registry, one call per type. Chaser, the base of
 * AIBot and AINilo, is not added itself, only the concrete types are.
 */
#include "battle/battle_components.h"

#include "battle/ai_bot.h"
#include "battle/ai_nilo.h"
#include "battle/ai_zuda.h"
#include "battle/attack.h"
#include "battle/attack_varla.h"
#include "battle/bot.h"
#include "battle/camera_controller.h"
#include "battle/camera_swipe.h"
#include "battle/collector.h"
#include "battle/health.h"
#include "battle/hero.h"
#include "battle/joystick.h"
#include "battle/logic_client_bot.h"
#include "battle/map_generator.h"
#include "battle/pickable.h"
#include "battle/projectile.h"
#include "platform/engine/component_registry.h"

namespace skarm {

void registerBattleComponents(ComponentRegistry& registry) {
  registry.add<AIBot>();
  registry.add<AINilo>();
  registry.add<AIZuda>();
  // The action name is tied to a method that starts the Damage routine, which ends at once when no
  // charge is ready, so repeated presses cost nothing.
  registry.add<Attack>().action("EasyDamage", &Attack::EasyDamage);
  registry.add<AttackVarla>();
  registry.add<Bot>();
  registry.add<CameraController>();
  registry.add<CameraSwipe>();
  registry.add<Collector>();
  registry.add<Health>();
  registry.add<hero>();
  registry.add<Joystick>();
  registry.add<LogicClientBot>();
  registry.add<MapGenerator>();
  registry.add<Pickable>();
  registry.add<Projectile>();
}

}  // namespace skarm
