// `skarm`: the game in a window, the headless runner, and the store tool.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "app/command_line.h"
#include "app/first_menu_frame.h"
#include "app/game.h"
#include "app/headless_runner.h"
#include "app/replay_tool.h"
#include "app/script_runner.h"
#include "app/store_tool.h"
#include "app/window_front.h"
#include "platform/audio/audio_system.h"
#include "scenes/scene_groups.h"

namespace skarm {
namespace {

int fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "skarm: %s\n", message.c_str());
  return code;
}

std::unique_ptr<PrefStore> openStoreFor(const CommandLine& cl, bool create, std::string& error, bool& missing) {
  missing = false;
  if (!applySettings(cl.setup.settingsFile, "", error)) return nullptr;
  std::string folder;
  if (!resolveDataFolder(cl.setup.dataDir, folder, error)) return nullptr;
  const std::string path = storeFilePath(folder);
  if (!create && !std::filesystem::exists(path)) {
    missing = true;
    return nullptr;
  }
  return PrefStore::open(path, error);
}

int storeDump(const CommandLine& cl) {
  std::string error;
  bool missing = false;
  auto store = openStoreFor(cl, false, error, missing);
  // A data folder without a store yet is an empty store; the dump leaves no file behind.
  if (missing) {
    std::fputs(cl.raw ? "[]\n" : "{}\n", stdout);
    return 0;
  }
  if (!store) return fail(error);
  for (const std::string& warning : store->openWarnings()) std::fprintf(stderr, "skarm: %s\n", warning.c_str());
  const std::string json = cl.raw ? storeRawJson(*store) : storeDumpJson(*store);
  std::fwrite(json.data(), 1, json.size(), stdout);
  return 0;
}

int storeSetEntry(const CommandLine& cl) {
  std::string error;
  bool missing = false;
  auto store = openStoreFor(cl, true, error, missing);
  if (!store) return fail(error);
  if (!storeSet(*store, cl.key, cl.value, error)) return fail(error);
  return 0;
}

int play(const CommandLine& cl) {
#if !defined(__EMSCRIPTEN__)
  // Parsing the menu's scene file is most of the menu's build, which comes in the tick that
  // reads the login's reply. Parsed on a thread of its own from here on, it is ready or nearly
  // so by then: the game is made, the loading screen built, and the login's round trip is
  // waited for meanwhile. A page has no threads to spare; there, and where no thread can be
  // started now, the menu's load parses it.
  std::jthread menuAhead;
  try {
    menuAhead = std::jthread(parseMenuSceneFileAhead);
  } catch (const std::system_error&) {
  }
#endif
  // The window's GL driver loads while the game sets itself up; however the run ends, it
  // waits for that loading before it returns.
  struct FirstWindowPreparation {
    explicit FirstWindowPreparation(bool window) {
      if (window) prepareFirstWindow();
    }
    ~FirstWindowPreparation() { finishFirstWindowPreparation(); }
    FirstWindowPreparation(const FirstWindowPreparation&) = delete;
    FirstWindowPreparation& operator=(const FirstWindowPreparation&) = delete;
  } preparation(!cl.headless);
  std::optional<ScriptRunner> script;
  if (!cl.scriptFile.empty()) {
    std::string error;
    script = ScriptRunner::load(cl.scriptFile, error);
    if (!script) return fail(error);
  }
  std::string why;
  if (!cl.headless && !hasWindow(why)) return fail(why);
  if (cl.headless && !cl.screenshotFile.empty())
    return fail("--screenshot needs the window; it cannot be used with --headless", 2);

  std::string error;
  auto game = Game::create(cl.setup, error);
  if (!game) return fail(error);
  if (script) script->setRegistry(&game->registry());
  // Headless, no sound device is ever opened: making the music and effects would only take
  // a core from the start and keep the way out waiting for the clip being made.
  if (cl.headless)
    if (AudioSystem* audio = game->engine().system<AudioSystem>()) audio->makeNoClips();
  game->engine().setSceneChangedCallback([](const std::string& name) { std::printf("scene %s\n", name.c_str()); });
  installStopSignals();
  if (!game->begin()) return fail("the first scene could not be loaded");

  if (cl.headless) {
    FirstMenuFrameReport firstMenuFrame(cl.reportFirstMenuFrame);
    return runHeadless(*game, script ? &*script : nullptr, cl.frames, &firstMenuFrame);
  }

  return playInWindow(*game, script ? &*script : nullptr, cl);
}

}  // namespace
}  // namespace skarm

int main(int argc, char** argv) {
  // Line by line, so a process reading our output sees each scene as it starts.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  skarm::CommandLine cl;
  if (auto code = skarm::parseCommandLine(argc, argv, cl)) return *code;
  switch (cl.mode) {
    case skarm::CommandLine::Mode::StoreDump: return skarm::storeDump(cl);
    case skarm::CommandLine::Mode::StoreSet: return skarm::storeSetEntry(cl);
    case skarm::CommandLine::Mode::Verify: return skarm::verifyReplayFile(cl.replayFile);
    case skarm::CommandLine::Mode::Replay:
      if (cl.headless) return skarm::replayHeadless(cl.replayFile);
      return skarm::watchReplayFile(cl.replayFile, cl.replaySpeed);
    case skarm::CommandLine::Mode::Play: break;
  }
  return skarm::play(cl);
}
