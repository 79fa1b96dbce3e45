#include "app/game.h"

#include "app/game_components.h"

#include <cstdio>
#include <future>
#include <random>

#include "core/settings.h"
#include "menu/game_context.h"
#include "net/late_reply.h"
#include "platform/ads/local_ad_service.h"
#include "platform/ads/no_ad_service.h"
#include "platform/anim/animation_system.h"
#include "platform/audio/audio_system.h"
#include "platform/device/data_folder.h"
#include "platform/http/http_system.h"
#include "platform/physics/physics_world.h"
#include "platform/store/save_report.h"
#include "platform/store/store_system.h"
#include "platform/ui/event_system.h"
#include "replay/battle_recorder.h"
#include "scenes/look/sprite_art.h"
#include "scenes/look/ui_style.h"
#include "scenes/scene_groups.h"

namespace skarm {

bool applySettings(const std::string& settingsFile, const std::string& serverUrl, std::string& error) {
  Settings settings = Settings::defaults();
  if (!settingsFile.empty() && !loadSettingsFile(settingsFile, settings, error)) return false;
  if (!serverUrl.empty()) {
    if (serverUrl.rfind("http://", 0) != 0 && serverUrl.rfind("https://", 0) != 0) {
      error = "--server needs an http:// or https:// URL, not \"" + serverUrl + "\"";
      return false;
    }
    settings.ServerBaseUrl = serverUrl;
  }
  useSettings(settings);
  return true;
}

bool resolveDataFolder(const std::string& dir, std::string& folder, std::string& error) {
  folder = dir.empty() ? defaultDataFolder() : dir;
  if (folder.empty()) {
    error = "no data folder is known for this user; give one with --data DIR";
    return false;
  }
  if (folder.back() != '/') folder += '/';
  return true;
}

std::string storeFilePath(const std::string& dataFolder) { return dataFolder + "prefs.sqlite3"; }

std::string replayFolderOf(const std::string& dataFolder) { return dataFolder + "replays/"; }

std::unique_ptr<Game> Game::create(const GameSetup& setup, std::string& error) {
  if (!applySettings(setup.settingsFile, setup.serverUrl, error)) return nullptr;
#if defined(__EMSCRIPTEN__)
  std::unique_ptr<PhysicsWorld> physics = std::make_unique<PhysicsWorld>();
#else
  // The collision world fills its pools of contact records as it is made, the longest step
  // of making the game; it is made on a thread of its own while the client starts and the
  // store opens. A page has no threads to spare. Every way out below waits for it. Where no
  // thread can be started now, it is made when it is asked for, as before.
  std::future<std::unique_ptr<PhysicsWorld>> physicsLater = std::async(std::launch::async | std::launch::deferred,
                                                                       [] { return std::make_unique<PhysicsWorld>(); });
#endif
  std::unique_ptr<Game> game(new Game());
  if (!resolveDataFolder(setup.dataDir, game->dataFolder_, error)) return nullptr;
  game->store_ = PrefStore::open(storeFilePath(game->dataFolder_), error);
  if (!game->store_) return nullptr;
  for (const std::string& warning : game->store_->openWarnings()) game->engine_.logError(warning);
  if (setup.reportSaves) {
    // Out at once: a "save begin" line must have left before its commit starts.
    game->store_->setSaveListener([](PrefStore::SaveStage stage, const std::vector<PrefStore::Entry>& changes) {
      const std::string line = saveReportLine(stage, changes) + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    });
  }
  useGameContext({game->dataFolder_});

  game->http_.setOffline(setup.offline);
  Engine& engine = game->engine_;
  engine.random().setSeed(setup.seed ? *setup.seed : std::random_device{}());
  // The services first: the HTTP poll opens a frame and the store commit closes it; at
  // shutdown the store commits before the wait for reports in flight.
  engine.addSystem(std::make_unique<StoreSystem>(*game->store_));
  engine.addSystem(std::make_unique<HttpSystem>(game->http_));
  // Right after the poll: a purchase's reply that outlived its screen is read in its frame.
  engine.addSystem(std::make_unique<LateReplies>());
  engine.addSystem(std::make_unique<UiEventSystem>());
#if !defined(__EMSCRIPTEN__)
  std::unique_ptr<PhysicsWorld> physics = physicsLater.get();
#endif
  engine.addSystem(std::move(physics));
  engine.addSystem(std::make_unique<AnimationSystem>());
  // The mixer is there in every build; only the window build opens a device that plays it.
  engine.addSystem(std::make_unique<AudioSystem>());
  // Rewarded adverts: our own local advert, or none (the advert buttons then do nothing).
  if (currentSettings().Adverts == kNoAdverts) engine.addSystem(std::make_unique<NoAdService>());
  else {
    auto ads = std::make_unique<LocalAdService>();
    ads->setButtonLook(lookSprite(sprites::ButtonGrey), style::kTextDark);
    engine.addSystem(std::move(ads));
  }
  // Every battle is recorded, in memory at least, for the replay its report carries; a re-run
  // of a replay (offline) has its player as the battle's watch instead.
  if (!setup.recordDir.empty()) engine.addSystem(std::make_unique<BattleRecorder>(setup.recordDir, 0, true));
  else if (currentSettings().RecordBattles)
    engine.addSystem(std::make_unique<BattleRecorder>(replayFolderOf(game->dataFolder_), kKeptBattles, true));
  else if (!setup.offline) engine.addSystem(std::make_unique<BattleRecorder>("", 0, true));
  registerGameComponents(game->registry_);
  registerAllScenes(engine, game->registry_);
  return game;
}

Game::~Game() { shutdown(); }

bool Game::begin() { return engine_.loadSceneNow(kFirstScene); }

void Game::setAway(bool away) {
  if (AudioSystem* audio = engine_.system<AudioSystem>()) audio->setPaused(away);
  if (away && store_) store_->save();
}

void Game::shutdown() {
  if (shutDown_ || !store_) return;
  shutDown_ = true;
  engine_.shutdown();
}

}  // namespace skarm
