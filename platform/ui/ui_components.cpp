/*
 * Fills the caller's registry with the interface component types, one add per type; a new type
 * needs its own line here.
 */
#include "platform/ui/ui_components.h"

#include "platform/engine/component_registry.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"

namespace skarm {

void registerUiComponents(ComponentRegistry& registry) {
  registry.add<Canvas>();
  registry.add<RectTransform>();
  registry.add<Image>();
  registry.add<Text>();
  registry.add<Button>();
  registry.add<InputField>();
}

}  // namespace skarm
