// Whole journeys through the menus of the real game against the reference game server, as
// a player makes them: the first start through registration, an icon, a mode and its
// battle, and a name change in the settings. What reached the server is read back with the
// server's own admin command.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game.h"
#include "battle/attack.h"
#include "battle/hero.h"
#include "core/settings.h"
#include "core/stored_prefs.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "tests/app/child_process.h"
#include "tests/battle/e2e/pilot.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {
namespace {

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<BackgroundProgram>(
        SKARM_SERVER_BINARY, std::vector<std::string>{"--db", db(), "--bind", "127.0.0.1", "--port", "0"});
    const std::string listening = server->waitForLine("listening on ");
    ASSERT_FALSE(listening.empty()) << "the game server did not start";
    GameSetup setup;
    setup.dataDir = dir.file("game");
    setup.serverUrl = listening.substr(std::string("listening on ").size());
    setup.seed = 5;
    std::string error;
    game = Game::create(setup, error);
    ASSERT_TRUE(game) << error;
    ASSERT_TRUE(game->begin());
  }
  void TearDown() override {
    game.reset();
    useSettings(Settings::defaults());
  }

  std::string db() const { return dir.file("server.sqlite3"); }
  Engine& engine() { return game->engine(); }
  StoredPrefs prefs() { return StoredPrefs(game->store()); }

  void step() {
    if (game->http().inFlight() > 0) game->http().waitForActivity(Engine::kTickSeconds);
    engine().step();
  }
  bool reaches(const std::string& scene, int frames = 900) {
    for (int i = 0; i < frames && engine().activeSceneName() != scene; ++i) step();
    return engine().activeSceneName() == scene;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Taps the active button called `name`, as a finger would.
  void press(const char* name) {
    Object* o = engine().find(name);
    ASSERT_NE(o, nullptr) << "no active " << name << " in " << engine().activeSceneName();
    Button* b = o->getComponent<Button>();
    ASSERT_NE(b, nullptr) << name << " is no button";
    b->press();
  }
  void type(const char* field, std::u16string_view text) {
    Object* o = engine().find(field);
    ASSERT_NE(o, nullptr) << "no active " << field << " in " << engine().activeSceneName();
    o->getComponent<InputField>()->setText(text);
  }
  // The first start: the menu asks for a name, and the player gives and accepts it.
  void arriveNamed(std::u16string_view name) {
    ASSERT_TRUE(reaches("MenuScene"));
    frames(2);
    type("NameInput", name);
    press("OkButton");
    press("AcceptButton");
  }
  // Lets every report in flight arrive, then asks the server what it keeps for account 1.
  std::string serverAccount() {
    game->engine().shutdown(5.0);
    const ProgramRun show = runProgram(SKARM_SERVER_BINARY, {"admin", "--db", db(), "show", "1"});
    EXPECT_EQ(show.exitCode, 0) << show.err;
    return show.out;
  }

  TempDir dir;
  std::unique_ptr<BackgroundProgram> server;
  std::unique_ptr<Game> game;
};

TEST_F(Journey, AFirstStartRegistersTheNameAndTheServerKeepsIt) {
  ASSERT_TRUE(reaches("MenuScene"));
  frames(2);
  ASSERT_NE(engine().find("NamePanel"), nullptr) << "a new account has no name: the name entry must open";
  press("OkButton");  // nothing typed
  ASSERT_NE(engine().find("NameError"), nullptr);
  type("NameInput", u"Алиса");
  press("OkButton");
  frames(2);
  press("AcceptButton");
  frames(2);
  EXPECT_EQ(engine().find("NamePanel"), nullptr);
  EXPECT_EQ(engine().find("PolicyPanel"), nullptr);
  EXPECT_EQ(prefs().getString(keys::NamePlayer), u"Алиса");
  EXPECT_NE(serverAccount().find("\"name\":\"Алиса\""), std::string::npos);
}

TEST_F(Journey, AnIconAModeAndItsBattleReachTheServerAndTheMenuShowsTheNewTrophies) {
  ASSERT_NO_FATAL_FAILURE(arriveNamed(u"Bo"));

  press("PlayerIcon");
  ASSERT_TRUE(reaches("IconEditScene", 5));
  press("IconQuenna");
  ASSERT_TRUE(reaches("MenuScene", 5));
  frames(1);
  EXPECT_EQ(engine().find("PlayerIcon")->getComponent<Image>()->sprite.name, "icon/IconQuenna");

  press("ModeButton");
  ASSERT_TRUE(reaches("EventsSelectScene", 5));
  press("ModeSkarmBallBeach");
  ASSERT_TRUE(reaches("MenuScene", 5));
  frames(1);
  press("PlayButton");
  ASSERT_TRUE(reaches("SkarmBallBeachScene", 5));
  frames(3);

  // A strong player wins quickly: the pilot walks at the bots and taps the attack button.
  hero* h = engine().findWithTag("Player")->getComponent<hero>();
  ASSERT_NE(h, nullptr);
  h->attack->damage = 100000;
  Pilot pilot(engine(), true);
  for (int i = 0; i < 60 * 150 && engine().activeSceneName() != "MenuScene"; ++i) {
    pilot.act();
    step();
  }
  ASSERT_EQ(engine().activeSceneName(), "MenuScene");
  frames(2);
  EXPECT_EQ(prefs().getInt(keys::Trophies), 10);
  EXPECT_EQ(engine().find("Trophies")->getComponent<Text>()->text, u"10");
  EXPECT_EQ(engine().find("NameEvent")->getComponent<Text>()->text, u"СкармБол");

  const std::string account = serverAccount();
  EXPECT_NE(account.find("\"icon\":\"IconQuenna\""), std::string::npos) << account;
  EXPECT_NE(account.find("\"trophies\":10"), std::string::npos) << account;
}

TEST_F(Journey, TheSettingsNameChangeReachesTheServer) {
  ASSERT_NO_FATAL_FAILURE(arriveNamed(u"First"));
  press("SettingsButton");
  ASSERT_TRUE(reaches("SettingsScene", 5));
  frames(1);
  press("NameButton");
  press("SaveButton");  // empty: the error panel, nothing sent
  ASSERT_NE(engine().find("NameErrorPanel"), nullptr);
  press("OkButton");
  type("NameInput", u"Second name");
  press("SaveButton");
  EXPECT_EQ(engine().find("NamePanel"), nullptr);
  press("BackButton");
  ASSERT_TRUE(reaches("MenuScene", 5));
  frames(1);
  EXPECT_EQ(engine().find("PlayerName")->getComponent<Text>()->text, u"Second name");
  EXPECT_NE(serverAccount().find("\"name\":\"Second name\""), std::string::npos);
}

}  // namespace
}  // namespace skarm::test
