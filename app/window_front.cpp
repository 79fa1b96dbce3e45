#include "app/window_front.h"

#include <cstdio>

#include "app/command_line.h"
#include "app/game.h"
#include "app/headless_runner.h"
#include "app/script_runner.h"
#include "platform/audio/audio_system.h"
#include "platform/browser/browser.h"
#include "platform/window/window_app.h"
#include "scenes/look/sprite_art.h"

namespace skarm {

bool hasWindow(std::string&) { return true; }

int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl) {
  WindowOptions options;
  options.screenshotPath = cl.screenshotFile;
  // Without a frame count the picture waits for one tick, so the scene's start code has run.
  if (!cl.screenshotFile.empty()) options.screenshotAfterFrames = cl.frames ? static_cast<int>(*cl.frames) : 1;
  options.onAwayChanged = [&game](bool away) { game.setAway(away); };
  std::string error;
  auto window = WindowApp::open(game.engine(), lookPictures(), options, error);
  if (!window) {
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
    return 1;
  }
  setUrlOpener(openUrlInSystemBrowser);
  // A machine without sound plays on mute; the game itself does not change.
  if (AudioSystem* audio = game.engine().system<AudioSystem>(); audio && !audio->openDevice(error))
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
  if (script) script->setScreenshotHook([&window](const std::string& path) { return window->saveScreenshot(path); });
  bool scriptFailed = false;
  long ticks = 0;
  const int windowCode = window->run([&] {
    if (stopRequested()) return false;
    // With --screenshot the window takes its picture after the frame count and closes itself.
    if (cl.frames && cl.screenshotFile.empty() && ticks >= *cl.frames) return false;
    if (script) {
      const ScriptRunner::Status status = script->beforeTick(game.engine());
      if (status == ScriptRunner::Status::Failed) {
        std::fprintf(stderr, "script failed: %s\n", script->error().c_str());
        scriptFailed = true;
        return false;
      }
      if (status == ScriptRunner::Status::Finished) return false;
    }
    ++ticks;
    return true;
  });
  game.shutdown();
  return scriptFailed ? 1 : windowCode;
}

}  // namespace skarm
