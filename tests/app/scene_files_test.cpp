// Every scene file the game ships loads through the game's own registry.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "app/game_components.h"
#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/scene_file/scene_file.h"
#include "platform/ui/rect_transform.h"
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
    engine.registerScene("Probe", [&](Engine& e) {
      loaded = loadSceneFile(e, registry, file.name, file.text, error, nullptr, shippedSceneFiles(),
                             shippedSceneTables());
    });
    ASSERT_TRUE(engine.loadSceneNow("Probe"));
    EXPECT_TRUE(loaded) << error;
    EXPECT_FALSE(engine.roots().empty()) << file.name;
  }
}

// The game parses the menu's file on a thread of its own while it starts. Here every file is
// parsed ahead on several threads at once while each is loaded: every load builds its scene,
// from whichever parse came first.
TEST(SceneFiles, FilesParsedAheadOnOtherThreadsWhileTheyLoadStillLoad) {
  ComponentRegistry registry;
  registerGameComponents(registry);
  std::vector<std::jthread> ahead;
  for (int t = 0; t < 4; ++t)
    ahead.emplace_back([] {
      for (const EmbeddedSceneFile& file : embeddedSceneFiles()) parseShippedSceneFileAhead(file.name);
    });
  for (const EmbeddedSceneFile& file : embeddedSceneFiles()) {
    Engine engine;
    std::vector<std::string> errors;
    engine.setErrorSink([&](const std::string& line) { errors.push_back(line); });
    bool loaded = false;
    engine.registerScene("Probe", [&](Engine& e) { loaded = loadShippedSceneFile(e, registry, file.name); });
    ASSERT_TRUE(engine.loadSceneNow("Probe"));
    EXPECT_TRUE(loaded) << file.name << ": " << (errors.empty() ? "" : errors[0]);
    EXPECT_FALSE(engine.roots().empty()) << file.name;
  }
}

// A player reaches for Back in one place on every screen.
TEST(SceneFiles, EveryBackButtonSitsInTheSamePlace) {
  ComponentRegistry registry;
  registerGameComponents(registry);
  std::optional<UiRect> first;
  std::string firstFile;
  int screens = 0;
  for (const EmbeddedSceneFile& file : embeddedSceneFiles()) {
    Engine engine;
    std::string error;
    if (file.name.starts_with("pieces/")) continue;  // the button itself, on no screen
    engine.registerScene("Probe", [&](Engine& e) {
      loadSceneFile(e, registry, file.name, file.text, error, nullptr, shippedSceneFiles(), shippedSceneTables());
    });
    ASSERT_TRUE(engine.loadSceneNow("Probe"));
    Object* back = engine.find("BackButton");
    if (!back) continue;
    ++screens;
    const UiRect r = back->getComponent<RectTransform>()->screenRect();
    if (!first) {
      first = r;
      firstFile = file.name;
      continue;
    }
    EXPECT_TRUE(r.x == first->x && r.y == first->y && r.width == first->width && r.height == first->height)
        << file.name << " puts Back at " << r.x << "," << r.y << " " << r.width << "x" << r.height << ", " << firstFile
        << " at " << first->x << "," << first->y << " " << first->width << "x" << first->height;
  }
  EXPECT_GE(screens, 10);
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
