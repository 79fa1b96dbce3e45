#include "app/window_front.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "app/baked_assets.h"
#include "app/command_line.h"
#include "app/first_menu_frame.h"
#include "app/game.h"
#include "app/headless_runner.h"
#include "app/replay_tool.h"
#include "app/script_runner.h"
#include "core/settings.h"
#include "menu/last_battle.h"
#include "menu/loading.h"
#include "platform/audio/audio_system.h"
#include "platform/browser/browser.h"
#include "platform/engine/object.h"
#include "platform/http/http_system.h"
#include "platform/window/gl_driver_warmup.h"
#include "platform/window/window_app.h"
#include "replay/battle_recorder.h"
#include "replay/replay_folder.h"
#include "replay/replay_player.h"

namespace skarm {

bool hasWindow(std::string&) { return true; }

void prepareFirstWindow() { startGlDriverWarmup(); }
void finishFirstWindowPreparation() { finishGlDriverWarmup(); }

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

namespace {

// The game's window as both builds open it: its options, the window, the sound device (once:
// a machine without sound plays on mute, the game itself does not change) and the script's
// screenshot hook. The hook holds the window itself, never a handle on the caller's stack.
std::unique_ptr<WindowApp> openGameWindow(Game& game, ScriptRunner* script, const CommandLine& cl, bool openSound,
                                          std::function<void()> onFrameShown = {}) {
  WindowOptions options;
  options.screenshotPath = cl.screenshotFile;
  // Without a frame count the picture waits for one tick, so the scene's start code has run.
  if (!cl.screenshotFile.empty()) options.screenshotAfterFrames = cl.frames ? static_cast<int>(*cl.frames) : 1;
  options.onAwayChanged = [&game](bool away) { game.setAway(away); };
  options.bakedFont = &baked::kFont;
  options.onFrameShown = std::move(onFrameShown);
  std::string error;
  auto window = WindowApp::open(game.engine(), bakedLookPictures(), options, error);
  if (!window) {
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
    return nullptr;
  }
  if (AudioSystem* audio = game.engine().system<AudioSystem>(); audio && openSound && !audio->openDevice(error))
    std::fprintf(stderr, "skarm: %s\n", error.c_str());
  if (script) {
    WindowApp* shown = window.get();
    script->setScreenshotHook([shown](const std::string& path) { return shown->saveScreenshot(path); });
  }
  return window;
}

#if !defined(__EMSCRIPTEN__)
// The first window, with the loading screen's login on its way meanwhile: opening the window
// and making the renderer is the longest step before the first frame, and the login's round
// trip fits inside it, so the loading screen finds its reply instead of waiting frames for it.
// The screens and their order are the same; no frame waits for the network either way.
std::unique_ptr<WindowApp> openFirstWindow(Game& game, ScriptRunner* script, const CommandLine& cl,
                                           std::function<void()> onFrameShown) {
  HttpClient& http = httpClient(game.engine());
  for (Object* root : game.engine().roots())
    if (Loading* loading = root->getComponentInChildren<Loading>(true)) {
      loading->sendLoginEarly();
      break;
    }
  http.carryInBackground();
  auto window = openGameWindow(game, script, cl, true, std::move(onFrameShown));
  http.stopCarrying();
  return window;
}
#endif

}  // namespace

#if defined(__EMSCRIPTEN__)
// A page has one canvas, and its frame loop never hands back: the browser calls the frames
// after this function's stack is gone (an exception handler on the way out gives the stack
// back, and later calls write over it). So everything the frames read lives in one run kept
// for the page's life, copied out of the caller's stack before the loop starts: no second
// window to watch a battle in. run() returns only where no frame loop started.
int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl) {
  struct PageRun {
    Game* game;
    ScriptRunner* script;
    CommandLine cl;
    long ticks = 0;
    bool scriptFailed = false;
    std::unique_ptr<WindowApp> window;
  };
  static PageRun* run = nullptr;
  if (run) return 1;  // one game per page
  run = new PageRun{&game, script, cl, 0, false, nullptr};
  setUrlOpener(openUrlInSystemBrowser);
  run->window = openGameWindow(game, script, run->cl, true);
  if (!run->window) return 1;
  const int windowCode = run->window->run([] {
    return !stopRequested() && beforeGameTick(*run->game, run->script, run->cl, run->ticks, run->scriptFailed);
  });
  game.shutdown();
  return run->scriptFailed ? 1 : windowCode;
}
#else
int playInWindow(Game& game, ScriptRunner* script, const CommandLine& cl) {
  setUrlOpener(openUrlInSystemBrowser);
  LastBattle lastBattle(game, cl);
  bool watchAsked = false;
  setLastBattleWatch({[&lastBattle] {
                        Replay r;
                        return lastBattle.find(r);
                      },
                      [&watchAsked] { watchAsked = true; }});

  bool scriptFailed = false, soundTried = false;
  long ticks = 0;
  int windowCode = 0;
  FirstMenuFrameReport firstMenuFrame(cl.reportFirstMenuFrame);
  const auto beforeTick = [&] {
    if (watchAsked || stopRequested() || !beforeGameTick(game, script, cl, ticks, scriptFailed)) return false;
    firstMenuFrame.beforeTick(game.engine());
    return true;
  };
  // The game's window closes while a battle is watched in a window of its own, and opens
  // again on the menu as it was.
  for (bool first = true;; first = false) {
    auto window = first ? openFirstWindow(game, script, cl, [&firstMenuFrame] { firstMenuFrame.afterFrame(); })
                        : openGameWindow(game, script, cl, !soundTried,
                                         [&firstMenuFrame] { firstMenuFrame.afterFrame(); });
    if (!window) {
      windowCode = 1;
      break;
    }
    soundTried = true;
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
