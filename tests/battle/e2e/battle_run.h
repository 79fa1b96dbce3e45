// A whole game (settings, store, HTTP client, every system and scene) pointed at a scripted
// server on 127.0.0.1, with helpers to look into a running battle.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/script_runner.h"
#include "battle/health.h"
#include "battle/hero.h"
#include "core/settings.h"
#include "core/stored_prefs.h"
#include "core/utils_my.h"
#include "platform/text/utf.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {

class BattleRun {
 public:
  explicit BattleRun(uint64_t seed = 11) {
    server.script("/event", {"ok"});
    GameSetup setup;
    setup.dataDir = folder.path();
    setup.serverUrl = server.baseUrl();
    setup.seed = seed;
    std::string error;
    game = Game::create(setup, error);
    if (!game) throw std::runtime_error(error);
    game->engine().setLogSink([](const std::string&) {});
  }
  ~BattleRun() {
    game.reset();
    useSettings(Settings::defaults());
  }

  Engine& engine() { return game->engine(); }
  StoredPrefs prefs() { return StoredPrefs(game->store()); }

  // Runs a script the way the headless runner does; false with the reason in `error`.
  bool runScript(const std::string& text, long maxTicks, std::string& error) {
    auto script = ScriptRunner::parse(text, "battle script", error);
    if (!script) return false;
    for (long tick = 0; tick < maxTicks; ++tick) {
      const ScriptRunner::Status status = script->beforeTick(engine());
      if (status == ScriptRunner::Status::Finished) return true;
      if (status == ScriptRunner::Status::Failed) {
        error = script->error();
        return false;
      }
      step();
    }
    error = "the script was still running after " + std::to_string(maxTicks) + " ticks";
    return false;
  }

  void step() {
    if (game->http().inFlight() > 0) game->http().waitForActivity(Engine::kTickSeconds);
    engine().step();
  }
  // Runs frames until `done` or `limit` frames have passed; the number of frames run.
  template <class Pred>
  long stepUntil(Pred done, long limit) {
    long n = 0;
    while (n < limit && !done()) step(), ++n;
    return n;
  }

  Object* player() { return engine().findWithTag("Player"); }
  hero* playerHero() {
    Object* p = player();
    return p ? p->getComponent<hero>() : nullptr;
  }
  std::vector<Health*> botHealths() {
    std::vector<Health*> out;
    for (Object* bot : engine().findAllWithTag("Bot"))
      if (Health* h = bot->getComponent<Health>()) out.push_back(h);
    return out;
  }

  // The plain event and value of every "/event" report received, once `count` have arrived.
  std::vector<std::pair<std::u16string, std::u16string>> reports(size_t count) {
    for (int i = 0; i < 1000 && server.requestsTo("/event").size() < count; ++i) {
      game->http().poll();
      game->http().waitForActivity(0.01);
    }
    std::vector<std::pair<std::u16string, std::u16string>> out;
    UtilsMy utils;
    for (const ReceivedRequest& r : server.requestsTo("/event"))
      out.emplace_back(utils.Cipher(fromUtf8(r.field("event"))), utils.Cipher(fromUtf8(r.field("value"))));
    return out;
  }

  TempDir folder;
  ScriptedServer server;
  std::unique_ptr<Game> game;
};

}  // namespace skarm::test
