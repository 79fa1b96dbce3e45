#include "scenes/scene_files.h"

#include <algorithm>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "scenes/look/sprite_art.h"

namespace skarm {

std::optional<std::string_view> sceneFileText(std::string_view fileName) {
  for (const EmbeddedSceneFile& file : embeddedSceneFiles())
    if (file.name == fileName) return file.text;
  return std::nullopt;
}

bool loadShippedSceneFile(Engine& engine, const ComponentRegistry& registry, std::string_view fileName,
                          SceneFileObjects* made) {
  const std::optional<std::string_view> text = sceneFileText(fileName);
  if (!text) {
    engine.logError("no scene file " + std::string(fileName) + " is built into the game");
    return false;
  }
  std::string error;
  if (loadSceneFile(engine, registry, fileName, *text, error, made)) return true;
  engine.logError(error);
  return false;
}

void registerSceneFile(Engine& engine, const ComponentRegistry& registry, std::string sceneName, std::string fileName) {
  engine.registerScene(std::move(sceneName), [&registry, fileName = std::move(fileName)](Engine& e) {
    loadShippedSceneFile(e, registry, fileName);
  });
}

void useLookPictures(ComponentRegistry& registry) {
  std::vector<std::string> names = spriteNames();
  std::sort(names.begin(), names.end());
  registry.setPictures([names = std::move(names)](std::string_view name) -> std::optional<Sprite> {
    if (!std::binary_search(names.begin(), names.end(), name, std::less<>())) return std::nullopt;
    return lookSprite(name);
  });
}

}  // namespace skarm
