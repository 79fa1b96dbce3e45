// Every scene file the game ships loads through the game's own registry.
#include <gtest/gtest.h>

#include "app/game_components.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "scenes/scene_files.h"

namespace skarm {
namespace {

TEST(SceneFiles, EveryShippedFileLoads) {
  ComponentRegistry registry;
  registerGameComponents(registry);
  ASSERT_FALSE(embeddedSceneFiles().empty());
  for (const EmbeddedSceneFile& file : embeddedSceneFiles()) {
    Engine engine;
    std::string error;
    bool loaded = false;
    engine.registerScene("Probe", [&](Engine& e) { loaded = loadSceneFile(e, registry, file.name, file.text, error); });
    ASSERT_TRUE(engine.loadSceneNow("Probe"));
    EXPECT_TRUE(loaded) << error;
    EXPECT_FALSE(engine.roots().empty()) << file.name;
  }
}

TEST(SceneFiles, AFileTheGameDoesNotCarryLeavesTheSceneEmptyWithAnError) {
  ComponentRegistry registry;
  Engine engine;
  std::vector<std::string> errors;
  engine.setErrorSink([&](const std::string& line) { errors.push_back(line); });
  registerSceneFile(engine, registry, "Nowhere", "nowhere.yaml");
  ASSERT_TRUE(engine.loadSceneNow("Nowhere"));
  EXPECT_TRUE(engine.roots().empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("nowhere.yaml"), std::string::npos) << errors[0];
}

}  // namespace
}  // namespace skarm
