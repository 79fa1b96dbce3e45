#include "app/game_components.h"

#include "menu/menu_components.h"
#include "shop/shop_components.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine_components.h"
#include "platform/ui/ui_components.h"
#include "scenes/scene_files.h"

namespace skarm {

void registerGameComponents(ComponentRegistry& registry) {
  registerEngineComponents(registry);
  registerUiComponents(registry);
  registerMenuComponents(registry);
  registerShopComponents(registry);
  useLookPictures(registry);
}

}  // namespace skarm
