#include "app/window_front.h"

#include <cstdio>
#include <optional>

#include "app/baked_assets.h"
#include "app/command_line.h"
#include "app/first_menu_frame.h"
#include "app/game.h"
#include "app/headless_runner.h"
#include "app/replay_tool.h"
#include "app/script_runner.h"
#include "core/settings.h"
#include "menu/last_battle.h"
#include "platform/audio/audio_system.h"
#include "platform/browser/browser.h"
#include "platform/window/window_app.h"
#include "replay/battle_recorder.h"
#include "replay/replay_folder.h"
#include "replay/replay_player.h"

namespace skarm {

bool hasWindow(std::string&) { return true; }

namespace {

int watchReplayInWindow(Game& game, ReplayPlayer& player, int speed, bool fromMenu);

#if !defined(__EMSCRIPTEN__)
// "Watch the last battle": this run's last battle as the recorder finished it, or else the
// newest one kept in the folder battles are written to (an earlier run's).
class LastBattle {
 public:
  LastBattle(Game& game, const CommandLine& cl) : recorder_(game.engine().system<BattleRecorder>()) {
    if (recorder_) recorder_->setListener([this](const Replay& replay, const std::string&) { heard_ = replay; });
    if (!cl.setup.recordDir.empty()) folder_ = cl.setup.recordDir;
    else if (currentSettings().RecordBattles) folder_ = replayFolderOf(game.dataFolder());
  }

  ~LastBattle() {
    if (recorder_) recorder_->setListener(nullptr);
  }
  LastBattle(const LastBattle&) = delete;
  LastBattle& operator=(const LastBattle&) = delete;

  bool find(Replay& out) const {
    if (heard_) {
      out = *heard_;
      return true;
    }
    const std::string path = folder_.empty() ? "" : newestReplayFile(folder_);
    std::string error;
    return !path.empty() && readReplayFile(path, out, error);
  }

 private:
  BattleRecorder* recorder_;
  std::optional<Replay> heard_;
  std::string folder_;
};

// Plays `replay` in a window of its own, at x1, in a game of its own. The game holds still
// meanwhile, silent, as when it leaves the screen. The replay's game starts from the built-in
// settings; the game's come back after it.
void watchFromMenu(Game& game, const Replay& replay) {
  game.setAway(true);
  // A copy, put back on the way out: the replay's game replaces them.
  struct KeptSettings {
    Settings kept = currentSettings();
    ~KeptSettings() { useSettings(kept); }
  } keptSettings;
  std::string error;
  auto watched = ReplayGame::create(replay, error);
  if (!watched) std::fprintf(stderr, "skarm: %s\n", error.c_str());
  else if (watchReplayInWindow(watched->game(), watched->player(), 1, true) == 0 && watched->player().finished())
    printReplayComparison(replay, watched->result());
  watched.reset();
  game.setAway(false);
}

#endif

// What runs before each of the game's ticks; false ends the window's run.
bool beforeGameTick(Game& game, ScriptRunner* script, const CommandLine& cl, long& ticks, bool& scriptFailed) {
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
}

}  // namespace

#if defined(__EMSCRIPTEN__)
// A page has one canvas, and its frame loop never hands back: the browser calls the frames
// after this function's stack is gone. So the frames read nothing of it but what they read
// before the window could close and open again on its own: no second window to watch in.
int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl) {
  WindowOptions options;
  options.screenshotPath = cl.screenshotFile;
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
  const int windowCode = window->run(
      [&] { return !stopRequested() && beforeGameTick(game, script, cl, ticks, scriptFailed); });
  game.shutdown();
  return scriptFailed ? 1 : windowCode;
}
#else
int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl) {
  WindowOptions options;
  options.screenshotPath = cl.screenshotFile;
  // Without a frame count the picture waits for one tick, so the scene's start code has run.
  if (!cl.screenshotFile.empty()) options.screenshotAfterFrames = cl.frames ? static_cast<int>(*cl.frames) : 1;
  options.onAwayChanged = [&game](bool away) { game.setAway(away); };
  options.bakedFont = &baked::kFont;
  setUrlOpener(openUrlInSystemBrowser);
  LastBattle lastBattle(game, cl);
  bool watchAsked = false;
  setLastBattleWatch({[&lastBattle] {
                        Replay r;
                        return lastBattle.find(r);
                      },
                      [&watchAsked] { watchAsked = true; }});

  bool scriptFailed = false, audioTried = false;
  long ticks = 0;
  int windowCode = 0;
  FirstMenuFrameReport firstMenuFrame(cl.reportFirstMenuFrame);
  options.onFrameShown = [&firstMenuFrame] { firstMenuFrame.afterFrame(); };
  const auto beforeTick = [&] {
    if (watchAsked || stopRequested() || !beforeGameTick(game, script, cl, ticks, scriptFailed)) return false;
    firstMenuFrame.beforeTick(game.engine());
    return true;
  };
  // The game's window closes while a battle is watched in a window of its own, and opens
  // again on the menu as it was.
  for (;;) {
    std::string error;
    auto window = WindowApp::open(game.engine(), bakedLookPictures(), options, error);
    if (!window) {
      std::fprintf(stderr, "skarm: %s\n", error.c_str());
      windowCode = 1;
      break;
    }
    // A machine without sound plays on mute; the game itself does not change.
    if (AudioSystem* audio = game.engine().system<AudioSystem>(); audio && !audioTried && !audio->openDevice(error))
      std::fprintf(stderr, "skarm: %s\n", error.c_str());
    audioTried = true;
    if (script) script->setScreenshotHook([&window](const std::string& path) { return window->saveScreenshot(path); });
    windowCode = window->run(beforeTick);
    if (script) script->setScreenshotHook(nullptr);
    window.reset();
    if (!watchAsked || windowCode != 0) break;
    watchAsked = false;
    if (Replay replay; lastBattle.find(replay)) watchFromMenu(game, replay);
    if (stopRequested()) break;
  }
  setLastBattleWatch({});
  game.shutdown();
  return scriptFailed ? 1 : windowCode;
}
#endif

namespace {

int watchReplayInWindow(Game& game, ReplayPlayer& player, int speed, bool fromMenu) {
  bool paused = false;
  WindowOptions options;
  options.title = "Skarmers: replay";
  // The window has the recorded screen's size where the desktop allows; the engine keeps it
  // either way, or the recorded touches would meet another layout.
  options.width = player.replay().screenWidth;
  options.height = player.replay().screenHeight;
  options.keepScreenSize = true;
  // Away, the replay waits paused; a battle watched from the menu goes on when the window is
  // back, since the game's own window, just closed, may leave the new one thinking it is away.
  options.onAwayChanged = [&paused, fromMenu](bool away) {
    if (fromMenu) paused = away;
    else if (away) paused = true;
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
  const int code = watchReplayInWindow(r->game(), r->player(), speed, false);
  if (code != 0) return code;
  if (!r->player().finished()) {
    std::printf("stopped after %u of %u ticks\n", r->player().tick(), replay.ticks);
    return 0;
  }
  return printReplayComparison(replay, r->result());
}

}  // namespace skarm
