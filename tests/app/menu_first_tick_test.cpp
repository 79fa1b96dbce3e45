// The menu's first tick, reached the way the headless runner reaches it: a reply on its way
// when a tick starts is given that tick's time first, so whatever the menu does not show must
// not be on its way yet when the menu's first tick starts.
#include <gtest/gtest.h>

#include <string>

#include "app/game.h"
#include "core/record_writers.h"
#include "core/records.h"
#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

TEST(MenuFirstTick, NothingIsOnItsWayWhenItStartsAndTheSeedIsAskedForInIt) {
  test::TempDir dir;
  test::ScriptedServer server;
  Account account;
  account.ID = 1;
  account.coins = 40;
  server.script("/login", {writeAccount(account)});
  server.script("/battle_seed", {"0123456789abcdef0123456789abcdef"});
  GameSetup setup;
  setup.dataDir = dir.file("data");
  setup.serverUrl = server.baseUrl();
  std::string error;
  {
    auto game = Game::create(setup, error);
    ASSERT_TRUE(game) << error;
    Engine& engine = game->engine();
    engine.setLogSink([](const std::string&) {});
    const std::u16string token = u"tok0123456789abcdefghijklmnopq";
    StoredPrefs(game->store()).setString(keys::Token, token);
    ASSERT_TRUE(game->begin());
    // The runner's frames: a tick with a reply on its way waits up to a tick's time for it.
    const auto runUntil = [&](const auto& done) {
      for (int i = 0; i < 600 && !done(); ++i) {
        if (game->http().inFlight() > 0) game->http().waitForActivity(Engine::kTickSeconds);
        engine.step();
      }
    };
    runUntil([&] { return engine.activeSceneName() == "MenuScene"; });
    ASSERT_EQ(engine.activeSceneName(), "MenuScene");
    EXPECT_EQ(game->http().inFlight(), 0u) << "the menu's first tick would wait for a reply it does not show";
    EXPECT_TRUE(server.requestsTo("/battle_seed").empty()) << "a seed was asked for before the menu";

    engine.step();
    EXPECT_EQ(game->http().inFlight(), 1u);
    runUntil([&] { return game->http().inFlight() == 0; });
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/login");
    // Asked ahead in the menu's first tick, for the battle the menu may start.
    EXPECT_EQ(requests[1].path, "/battle_seed");
    EXPECT_EQ(requests[1].field("Token"), "tok0123456789abcdefghijklmnopq");
  }
  useSettings(Settings::defaults());
}

}  // namespace
}  // namespace skarm
