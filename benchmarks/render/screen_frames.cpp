// What a drawn frame of the main menu costs beside one of a battle, in one window of the game
// as a player opens it (the build's baked atlas and pictures), on whatever renderer the
// machine gives: run it on one software-renderer thread (LP_NUM_THREADS=1, SDL_VIDEODRIVER=
// offscreen or a virtual display) to see the phone-like figure. Each frame is timed from the
// start of drawing to the renderer having finished it. Prints mean, p99 and worst of both
// screens, the menu's as multiples of the battle's, and what each frame drew (the proof that
// the screens were there). The menu is also drawn with its interface sent exactly as written,
// nothing dropped or regrouped, as the reference of what that saves. Usage: screen_frames [frames] [width of a 16:9
// window]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/baked_assets.h"
#include "app/game.h"
#include "core/settings.h"
#include "core/stored_prefs.h"
#include "platform/render/ui_pass.h"
#include "platform/window/window_app.h"

using namespace skarm;

namespace {

struct Figures {
  double mean = 0, p99 = 0, worst = 0;
  DrawStats stats;
};

Figures drawFrames(WindowApp& app, int frames) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 10; ++i) {  // textures and the driver's first pipelines
    app.tick();
    app.drawFrame();
    app.waitForDrawing();
  }
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i) {
    app.tick();
    const auto t0 = Clock::now();
    app.drawFrame();
    app.waitForDrawing();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    app.present();
  }
  Figures f;
  for (double x : ms) f.mean += x;
  f.mean /= static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  f.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(std::lround(0.99 * static_cast<double>(ms.size() - 1))))];
  f.worst = ms.back();
  f.stats = app.lastDrawStats();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 120;
  if (argc > 1) {
    frames = std::atoi(argv[1]);
    if (frames <= 0 || frames > 100000) {
      std::fprintf(stderr, "frames must be 1..100000, got %s\n", argv[1]);
      return 2;
    }
  }
  int width = 1280;
  if (argc > 2) {
    width = std::atoi(argv[2]);
    if (width < 160 || width > 7680) {
      std::fprintf(stderr, "width must be 160..7680, got %s\n", argv[2]);
      return 2;
    }
  }
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("skarm-screen-frames-" + std::to_string(getpid()))).string();
  GameSetup setup;
  setup.dataDir = folder;
  setup.serverUrl = "http://127.0.0.1:9";  // nobody answers: the screens send into the void
  setup.seed = 1;
  std::string error;
  auto game = Game::create(setup, error);
  if (!game) {
    std::fprintf(stderr, "screen_frames: %s\n", error.c_str());
    return 1;
  }
  {
    StoredPrefs prefs(game->store());
    prefs.setString(keys::NamePlayer, u"Bench");
    prefs.setString(keys::SkarmerBattle, u"tarko");
  }
  WindowOptions options;
  options.fixedStep = true;
  options.width = width;
  options.height = width * 9 / 16;
  options.bakedFont = &baked::kFont;
  auto app = WindowApp::open(game->engine(), bakedLookPictures(), options, error);
  if (!app) {
    std::fprintf(stderr, "screen_frames: %s\n", error.c_str());
    return 1;
  }
  Engine& engine = game->engine();
  engine.loadSceneNow("MenuScene");
  const Figures menu = drawFrames(*app, frames);
  drawInterfaceAsWritten(true);
  const Figures written = drawFrames(*app, frames);
  drawInterfaceAsWritten(false);
  const std::string menuScene = engine.activeSceneName();
  // A screen of the menus on the opaque background most of them stand on.
  engine.loadSceneNow("SettingsScene");
  const Figures settings = drawFrames(*app, frames);
  drawInterfaceAsWritten(true);
  const Figures settingsWritten = drawFrames(*app, frames);
  drawInterfaceAsWritten(false);
  const std::string settingsScene = engine.activeSceneName();
  engine.loadSceneNow("CrystorScene");
  const Figures battle = drawFrames(*app, frames);
  const std::string battleScene = engine.activeSceneName();
  app.reset();
  game.reset();
  std::filesystem::remove_all(folder);

  auto line = [](const char* what, const std::string& scene, const Figures& f) {
    std::printf("%-8s %-13s mean %7.2f ms  p99 %7.2f ms  worst %7.2f ms  | %d draw calls, %d quads, %d meshes\n", what,
                scene.c_str(), f.mean, f.p99, f.worst, f.stats.drawCalls, f.stats.quads, f.stats.meshInstances);
  };
  std::printf("%d frames of each at %dx%d\n", frames, options.width, options.height);
  line("menu", menuScene, menu);
  line("written", menuScene, written);
  line("settings", settingsScene, settings);
  line("written", settingsScene, settingsWritten);
  line("battle", battleScene, battle);
  std::printf("menu/battle: mean %.2f  p99 %.2f  worst %.2f\n", menu.mean / battle.mean, menu.p99 / battle.p99,
              menu.worst / battle.worst);
  std::printf("menu as written/battle: mean %.2f  p99 %.2f  worst %.2f\n", written.mean / battle.mean,
              written.p99 / battle.p99, written.worst / battle.worst);
  std::printf("settings/battle: mean %.2f  p99 %.2f  worst %.2f\n", settings.mean / battle.mean,
              settings.p99 / battle.p99, settings.worst / battle.worst);
  std::printf("settings as written/battle: mean %.2f  p99 %.2f  worst %.2f\n", settingsWritten.mean / battle.mean,
              settingsWritten.p99 / battle.p99, settingsWritten.worst / battle.worst);
  return menuScene == "MenuScene" && settingsScene == "SettingsScene" && battleScene == "CrystorScene" ? 0 : 1;
}
