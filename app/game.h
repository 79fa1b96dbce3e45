// One running game: its settings, data folder, device store, HTTP client and engine with
// every system and scene, started at the loading scene.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "platform/store/pref_store.h"

namespace skarm {

struct GameSetup {
  std::string settingsFile;  // TOML over the built-in settings; "" for none
  std::string serverUrl;     // overrides ServerBaseUrl; "" keeps it
  std::string dataDir;       // "" for the platform's per-user folder
  std::optional<uint64_t> seed;
  // Every store save printed on stdout as it starts and ends (platform/store/save_report.h),
  // for the trials that kill the game and check the store against it.
  bool reportSaves = false;
  // Every battle's replay goes here ("" for none; RecordBattles keeps the last ones in the
  // data folder).
  std::string recordDir;
  // Nothing is sent to any server (a replay's re-run).
  bool offline = false;
};

// Where RecordBattles keeps its replays, and how many.
std::string replayFolderOf(const std::string& dataFolder);
inline constexpr size_t kKeptBattles = 20;

// The defaults, then the settings file, then the server URL, made the program's settings.
// Nothing changes and false is returned with `error` when one of them is bad.
bool applySettings(const std::string& settingsFile, const std::string& serverUrl, std::string& error);

// `dir` as given, or the platform's per-user folder; ends in '/'.
bool resolveDataFolder(const std::string& dir, std::string& folder, std::string& error);
std::string storeFilePath(const std::string& dataFolder);

class Game {
 public:
  // Settings, data folder, store, engine and scenes; nullptr and `error` when one fails.
  static std::unique_ptr<Game> create(const GameSetup& setup, std::string& error);
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Loads the first scene.
  bool begin();
  // Commits the store and lets reports in flight finish (bounded).
  void shutdown();
  // The game left the screen, or came back. Away it holds still: silent, and with everything
  // written saved, since a phone may end an app in the background without a word.
  void setAway(bool away);

  Engine& engine() { return engine_; }
  const ComponentRegistry& registry() const { return registry_; }
  HttpClient& http() { return http_; }
  PrefStore& store() { return *store_; }
  const std::string& dataFolder() const { return dataFolder_; }

  static constexpr const char* kFirstScene = "LoadingScene";

 private:
  Game() = default;

  // The engine goes first on destruction: its objects may still use the store, the client
  // and the registry's actions.
  ComponentRegistry registry_;
  std::string dataFolder_;
  std::unique_ptr<PrefStore> store_;
  HttpClient http_;
  Engine engine_;
  bool shutDown_ = false;
};

}  // namespace skarm
