// Draws the 650-block, 10-fighter arena at 1280x720 and prints the frame time and the draw
// calls of a frame. Usage: render_bench [frames] (SDL_VIDEODRIVER=offscreen without a screen).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/game_components.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"
#include "platform/text/numbers.h"
#include "platform/window/window_app.h"
#include "scenes/look/sprite_art.h"
#include "scenes/scene_groups.h"

using namespace skarm;

int main(int argc, char** argv) {
  int frames = 300;
  if (argc > 1) {
    frames = std::atoi(argv[1]);
    // atoi gives 0 for text that doesn't start with a number, so such input is refused here too.
    // The lower bound also guarantees at least one sample for the statistics below.
    if (frames <= 0 || frames > 100000) {
      std::fprintf(stderr, "frames must be 1..100000, got %s\n", argv[1]);
      return 2;
    }
  }
  Engine engine;
  registerTestScenes(engine, gameComponents());
  engine.loadSceneNow("RenderBenchScene");
  int boxes = 0, capsules = 0;
  // Adds 0 or 1 per mesh renderer, counting the scene as loaded, before any tick has run.
  for (Object* root : engine.roots())
    for (MeshRenderer* m : root->getComponentsInChildren<MeshRenderer>()) {
      boxes += m->shape == MeshShape::Box;
      capsules += m->shape == MeshShape::Capsule;
    }
  WindowOptions options;
  options.width = 1280;
  options.height = 720;
  options.fixedStep = true;
  std::string error;
  // The app is opened on an engine declared before it, so the engine is destroyed after it.
  auto app = WindowApp::open(engine, lookPictures(), options, error);
  if (!app) {
    std::fprintf(stderr, "render_bench: %s\n", error.c_str());
    return 1;
  }
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 20; ++i) {  // warm-up: textures, shader variants, caches
    app->tick();
    app->drawFrame();
    app->waitForDrawing();
  }
  std::vector<double> drawMs, tickMs;
  for (int i = 0; i < frames; ++i) {
    const auto t0 = Clock::now();
    app->tick();
    const auto t1 = Clock::now();
    app->drawFrame();
    // Waiting inside the timed span makes the draw figure cover finishing the work, not just
    // issuing it.
    app->waitForDrawing();
    const auto t2 = Clock::now();
    tickMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    drawMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    // Presenting comes after t2, so its time counts in neither figure.
    app->present();
  }
  // Takes the samples by value, so sorting leaves the caller's vector in frame order. For 300
  // frames the median is element 150 and p95 element 285 of the sorted times; with 20 frames or
  // fewer, p95 is the same sample as the maximum.
  auto report = [](const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    double sum = 0;
    for (double x : v) sum += x;
    std::printf("%-12s mean %.2f ms  median %.2f ms  p95 %.2f ms  max %.2f ms\n", what, sum / v.size(), v[v.size() / 2],
                v[std::min(v.size() - 1, v.size() * 95 / 100)], v.back());
  };
  // These counts describe the last frame drawn, not an average over the run.
  const DrawStats& s = app->lastDrawStats();
  std::printf("scene: %d boxes, %d capsules at %dx%d, %d frames\n", boxes, capsules, app->drawableWidth(),
              app->drawableHeight(), frames);
  report("draw+finish", drawMs);
  report("tick", tickMs);
  std::printf("per frame: %d draw calls, %d mesh instances, %d quads, %d cameras\n", s.drawCalls, s.meshInstances,
              s.quads, s.cameras);
  return 0;
}
