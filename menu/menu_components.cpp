#include "menu/menu_components.h"

#include "menu/loading.h"
#include "platform/engine/component_registry.h"

namespace skarm {

void registerMenuComponents(ComponentRegistry& registry) {
  registry.add<Loading>().action("Retry", &Loading::Retry);
}

}  // namespace skarm
