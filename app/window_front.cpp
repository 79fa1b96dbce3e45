#include "app/window_front.h"

#include <cstdio>

#include "app/baked_assets.h"
#include "app/command_line.h"
#include "app/game.h"
#include "app/headless_runner.h"
#include "app/replay_tool.h"
#include "app/script_runner.h"
#include "platform/audio/audio_system.h"
#include "platform/browser/browser.h"
#include "platform/window/window_app.h"
#include "replay/replay_folder.h"
#include "replay/replay_player.h"

namespace skarm {

bool hasWindow(std::string&) { return true; }

int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl) {
  WindowOptions options;
  options.screenshotPath = cl.screenshotFile;
  // Without a frame count the picture waits for one tick, so the scene's start code has run.
  if (!cl.screenshotFile.empty()) options.screenshotAfterFrames = cl.frames ? static_cast<int>(*cl.frames) : 1;
  options.onAwayChanged = [&game](bool away) { game.setAway(away); };
  options.bakedFont = &baked::kFont;
  std::string error;
  auto window = WindowApp::open(game.engine(), bakedLookPictures(), options, error);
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

namespace {

int watchReplayInWindow(Game& game, ReplayPlayer& player, int speed) {
  bool paused = false;
  WindowOptions options;
  options.title = "Skarmers: replay";
  // The window has the recorded screen's size where the desktop allows; the engine keeps it
  // either way, or the recorded touches would meet another layout.
  options.width = player.replay().screenWidth;
  options.height = player.replay().screenHeight;
  options.keepScreenSize = true;
  options.onAwayChanged = [&paused](bool away) {
    if (away) paused = true;
  };
  options.stepsPerTick = [&] { return paused || player.finished() ? 0 : speed; };
  options.onKeyPressed = [&](const std::string& key) {
    if (key == "Space" || key == "P") paused = !paused;
    else if (key == "1" || key == "2" || key == "4") speed = key[0] - '0';
  };
  options.bakedFont = &baked::kFont;
  std::string error;
  auto window = WindowApp::open(game.engine(), bakedLookPictures(), options, error);
  if (!window) {
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
    return 1;
  }
  if (AudioSystem* audio = game.engine().system<AudioSystem>(); audio && !audio->openDevice(error))
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
  std::printf("replay: Space pauses, 1, 2 and 4 set the speed (now x%d)\n", speed);
  // The last frame of the battle stays on screen for a moment before the window closes.
  int afterEnd = 0;
  const int code = window->run([&] {
    if (stopRequested()) return false;
    if (player.finished()) return ++afterEnd < 60;
    return true;
  });
  game.shutdown();
  return code;
}

}  // namespace

int watchReplayFile(const std::string& path, int speed) {
  Replay replay;
  std::string error;
  if (!readReplayFile(path, replay, error)) {
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
    return 2;
  }
  auto r = ReplayGame::create(replay, error);
  if (!r) {
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
    return 2;
  }
  const int code = watchReplayInWindow(r->game(), r->player(), speed);
  if (code != 0) return code;
  if (!r->player().finished()) {
    std::printf("stopped after %u of %u ticks\n", r->player().tick(), replay.ticks);
    return 0;
  }
  return printReplayComparison(replay, r->result());
}

}  // namespace skarm
