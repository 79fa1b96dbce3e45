/*
 * Fills a registry from each folder's registration and then connects the look library's pictures.
 * A Game fills its own registry this way; gameComponents() keeps a shared one.
 */
#include "app/game_components.h"

#include "battle/battle_components.h"
#include "boxes/boxes_components.h"
#include "menu/menu_components.h"
#include "platform/anim/anim_components.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine_components.h"
#include "platform/physics/physics_components.h"
#include "platform/ui/ui_components.h"
#include "scenes/scene_files.h"
#include "shop/shop_components.h"

namespace skarm {

void registerGameComponents(ComponentRegistry& registry) {
  registerEngineComponents(registry);
  registerUiComponents(registry);
  registerPhysicsComponents(registry);
  registerAnimComponents(registry);
  registerMenuComponents(registry);
  registerBoxesComponents(registry);
  registerShopComponents(registry);
  registerBattleComponents(registry);
  useLookPictures(registry);
}

const ComponentRegistry& gameComponents() {
  // Filled inside the initialiser, so no caller sees it half made, and the language runs this once
  // even if threads arrive together.
  static const ComponentRegistry kRegistry = [] {
    ComponentRegistry made;
    registerGameComponents(made);
    return made;
  }();
  return kRegistry;
}

}  // namespace skarm
