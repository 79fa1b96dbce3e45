// The loading scene as the player sees it: the progress text and each of its panels drawn
// on their own, with the message readable inside its rectangle. With SKARM_SHOT_DIR set the
// frames are kept there as PNG files for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/game_components.h"
#include "menu/game_context.h"
#include "platform/engine/component_registry.h"
#include "platform/http/http_client.h"
#include "platform/http/http_system.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "scenes/scene_groups.h"
#include "tests/platform/render/window_fixture.h"

namespace skarm::test {
namespace {

namespace fs = std::filesystem;

class LoadingSceneLook : public WindowTest {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("skarm_loading_look_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string error;
    store = PrefStore::open((dir / "store.db").string(), error);
    ASSERT_TRUE(store) << error;
    engine.addSystem(std::make_unique<StoreSystem>(*store));
    engine.addSystem(std::make_unique<HttpSystem>(http));
    engine.addSystem(std::make_unique<UiEventSystem>());
    useGameContext({dir.string()});
    registerGameComponents(registry);
    registerStartupScenes(engine, registry);
    ASSERT_TRUE(engine.loadSceneNow("LoadingScene"));
    openWindow();
  }
  void TearDown() override {
    app.reset();
    engine.shutdown(0);
    fs::remove_all(dir);
  }

  Object* findAnywhere(const std::string& name) const {
    for (Object* root : engine.roots())
      if (Object* o = search(*root, name)) return o;
    return nullptr;
  }
  static Object* search(Object& o, const std::string& name) {
    if (o.name() == name) return &o;
    for (const auto& c : o.children())
      if (Object* found = search(*c, name)) return found;
    return nullptr;
  }

  // Shows only `panel` (or none) and returns how many text-coloured pixels its message has
  // inside the message's rectangle, and how many lie outside it within the screen.
  void drawWith(const char* panel, const char* shot) {
    for (const char* name : {"BannedPanel", "UpdatePanel", "NoConnectionPanel"})
      if (Object* p = findAnywhere(name)) p->setActive(panel && std::string(panel) == name);
    app->drawFrame();
    pixels = app->readPixels();
    if (const char* out = std::getenv("SKARM_SHOT_DIR")) app->saveScreenshot((fs::path(out) / shot).string());
  }
  int litPixelsIn(const UiRect& r, int threshold = 200) const {
    int n = 0;
    for (int y = std::max(0, static_cast<int>(r.y)); y < std::min(kHeight, static_cast<int>(r.y + r.height)); ++y)
      for (int x = std::max(0, static_cast<int>(r.x)); x < std::min(kWidth, static_cast<int>(r.x + r.width)); ++x) {
        const Rgb p = pixel(x, y);
        n += p.r > threshold && p.g > threshold && p.b > threshold;
      }
    return n;
  }

  fs::path dir;
  std::unique_ptr<PrefStore> store;
  HttpClient http;
  ComponentRegistry registry;  // only read while a scene is built
};

TEST_F(LoadingSceneLook, ProgressAndEveryPanelAreReadable) {
  // No server listens here: the scene goes to its no-connection state on its own.
  app->tick();
  // The progress as the controller shows it while logging in.
  Object* progress = findAnywhere("LoadingText");
  ASSERT_NE(progress, nullptr);
  progress->getComponent<Text>()->text = u"30%";
  drawWith(nullptr, "loading_progress.png");
  Object* title = findAnywhere("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_GT(litPixelsIn(title->getComponent<RectTransform>()->screenRect()), 500);
  EXPECT_GT(litPixelsIn(progress->getComponent<RectTransform>()->screenRect()), 300);

  for (const char* panel : {"BannedPanel", "UpdatePanel", "NoConnectionPanel"}) {
    Object* p = findAnywhere(panel);
    ASSERT_NE(p, nullptr) << panel;
    drawWith(panel, std::string(panel).append(".png").c_str());
    Object* message = p->findChild("Message");
    ASSERT_NE(message, nullptr) << panel;
    const UiRect r = message->getComponent<RectTransform>()->screenRect();
    EXPECT_GT(litPixelsIn(r), 800) << panel << " message is not readable";
    // The message is big enough for a phone: a line at least 30 canvas units high.
    EXPECT_GE(message->getComponent<Text>()->fontSize, 30) << panel;
  }
}

// Retry is drawn like every other button of the game: a rounded picture, so its corner shows
// the panel behind it while its face carries the button's colour.
TEST_F(LoadingSceneLook, RetryLooksLikeTheGamesOtherButtons) {
  app->tick();
  drawWith("NoConnectionPanel", "retry.png");
  Object* retry = findAnywhere("RetryButton");
  ASSERT_NE(retry, nullptr);
  const UiRect r = retry->getComponent<RectTransform>()->screenRect();
  const Rgb corner = pixel(static_cast<int>(r.x + 1), static_cast<int>(r.y + r.height - 2));
  const Rgb face = pixel(static_cast<int>(r.x + r.width * 0.12f), static_cast<int>(r.y + r.height * 0.5f));
  EXPECT_LT(corner.r + corner.g + corner.b, 120) << "the corner is rounded off: " << corner.r << "," << corner.g;
  EXPECT_GT(face.r, 180) << "a yellow face";
  EXPECT_GT(face.g, 120);
  EXPECT_LT(face.b, 120);
}

}  // namespace
}  // namespace skarm::test
