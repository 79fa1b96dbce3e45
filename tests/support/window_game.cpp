/*
 * Sets up server, systems, components and scenes before the window, then ticks a chosen scene and
 * keeps a readback of its drawn frame for pixel checks.
 */
#include "tests/support/window_game.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/game_components.h"
#include "menu/game_context.h"
#include "platform/ads/local_ad_service.h"
#include "platform/anim/animation_system.h"
#include "scenes/scene_groups.h"

namespace skarm::test {

void WindowGameTest::SetUp() {
  // A fatal failure inside serve only returns from serve, so the macro is what stops SetUp here.
  ASSERT_NO_FATAL_FAILURE(serve(engine, settings()));
  engine.addSystem(std::make_unique<AnimationSystem>());
  engine.addSystem(std::make_unique<LocalAdService>());
  useGameContext({dir.path() + "/"});
  registerGameComponents(registry);
  registerAllScenes(engine, registry);
  openWindow();
}

void WindowGameTest::TearDown() {
  app.reset();
  engine.shutdown(0);
}

void WindowGameTest::show(const char* scene, int frames, const std::string& shot) {
  // A failed load returns here with pixels unchanged, and the calling test still carries on.
  ASSERT_TRUE(engine.loadSceneNow(scene));
  for (int i = 0; i < frames; ++i) runFrame(engine);
  app->drawFrame();
  pixels = app->readPixels();
  if (const char* out = std::getenv("SKARM_SHOT_DIR")) {
    app->saveScreenshot((std::filesystem::path(out) / shot).string());
    app->drawFrame();
  }
}

int WindowGameTest::count(const UiRect& r, const std::function<bool(Rgb)>& test) const {
  int n = 0;
  // Both ends are clamped, so x of -5 with width 20 tests columns 0 to 14.
  for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(kHeight, static_cast<int>(r.y + r.height)); ++y)
    for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(kWidth, static_cast<int>(r.x + r.width)); ++x)
      n += test(pixel(x, y));
  return n;
}

}  // namespace skarm::test
