/*
 * Adds the camera, light, mesh, sprite and text component types to the given registry, keeping no
 * state itself.
 */
#include "platform/engine/engine_components.h"

#include "platform/engine/component_registry.h"
#include "platform/engine/graphics.h"

namespace skarm {

void registerEngineComponents(ComponentRegistry& registry) {
  registry.add<Camera>();
  registry.add<DirectionalLight>();
  registry.add<MeshRenderer>();
  registry.add<SpriteRenderer>();
  registry.add<TextMesh>();
}

}  // namespace skarm
