// Journeys through the shop against the real game server, both as the players run them: the
// game headless with a script, the server on its own database with a policy chosen so the
// prizes are known. Each journey ends with a fresh start (a login) to see what the server
// kept.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>

#include "boxes/box_advert.h"
#include "platform/engine/random.h"
#include "tests/app/child_process.h"
#include "tests/support/temp_dir.h"

namespace skarm::test {
namespace {

// Every prize of both boxes is known: 40 coins from the free box, 200 from every big box.
const std::string kKnownPrizes = R"(
[start]
coins = 600
gems = 10

[boxes.box]
coins_weight = 1
coins_min = 40
coins_max = 40
gems_weight = 0
character_weight = 0

[boxes.big]
coins_weight = 1
coins_min = 200
coins_max = 200
gems_weight = 0
character_weight = 0

# Three offers at one price: the day's three slots are these, in the day's order.
[[shop.offer]]
name = "Pimi"
price = 300
[[shop.offer]]
name = "Tarko"
price = 300
[[shop.offer]]
name = "Zuda"
price = 300
)";

class Journey : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(writeFile(dir.file("policy.toml"), kKnownPrizes));
    server = std::make_unique<BackgroundProgram>(
        SKARM_SERVER_BINARY, std::vector<std::string>{"--db", dir.file("server.sqlite3"), "--config",
                                                      dir.file("policy.toml"), "--bind", "127.0.0.1", "--port", "0"});
    const std::string listening = server->waitForLine("listening on ");
    ASSERT_FALSE(listening.empty()) << "the server did not start";
    url = listening.substr(std::string("listening on ").size());
  }

  // Runs the game with a script; every script starts at the login and the menu.
  ProgramRun play(const std::string& script, std::optional<uint64_t> seed = std::nullopt) {
    const std::string file = dir.file("script" + std::to_string(++runs) + ".txt");
    EXPECT_TRUE(writeFile(file, "until-scene MenuScene 900\n" + script));
    std::vector<std::string> args{"--headless", "--server", url, "--data", dir.file("game"), "--script", file};
    if (seed) args.insert(args.end(), {"--seed", std::to_string(*seed)});
    ProgramRun run = runProgram(SKARM_BINARY, args, 120);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out;
    return run;
  }
  std::string dumpPath(const std::string& name) const { return dir.file(name + ".json"); }
  std::string dumpScene(const std::string& name) const { return "dump-scene " + dumpPath(name) + "\n"; }
  // The dump line of the first object called `name`; "" when there is none.
  std::string object(const std::string& dumpName, const std::string& name) const {
    std::istringstream lines(readFile(dumpPath(dumpName)));
    for (std::string line; std::getline(lines, line);)
      if (line.find("\"name\": \"" + name + "\"") != std::string::npos) return line;
    return "";
  }
  bool shown(const std::string& dumpName, const std::string& name) const {
    return object(dumpName, name).find("\"activeInScene\": true") != std::string::npos;
  }
  std::string text(const std::string& dumpName, const std::string& name) const {
    const std::string line = object(dumpName, name);
    const std::string key = "\"text\": \"";
    const size_t at = line.find(key);
    if (at == std::string::npos) return "<no text>";
    return line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
  }
  // An entry of the store as the game reads it.
  std::string stored(const std::string& key) {
    const ProgramRun dump = runProgram(SKARM_BINARY, {"store", "dump", "--data", dir.file("game")});
    const std::string at = "\"" + key + "\": ";
    const size_t pos = dump.out.find(at);
    if (pos == std::string::npos) return "<absent>";
    const size_t end = dump.out.find_first_of(",\n}", pos + at.size());
    std::string value = dump.out.substr(pos + at.size(), end - pos - at.size());
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    return value;
  }

  TempDir dir;
  std::unique_ptr<BackgroundProgram> server;
  std::string url;
  int runs = 0;
};

const std::string kToShop = "load-scene ShopScene\nuntil-scene ShopScene 5\nframes 2\n";
const std::string kTouchToShop = "touch down 100 100\nuntil-scene ShopScene 10\ntouch up\nframes 3\n";

TEST_F(Journey, TheFreeBoxPaysOnceAndThenShowsTheServersReason) {
  play(kToShop + "press FreeOpenButton\nuntil-scene BoxOpenScene 300\nframes 2\n" + dumpScene("reward") + kTouchToShop +
       "press FreeOpenButton\nframes 90\n" + dumpScene("refused"));
  EXPECT_EQ(text("reward", "Amount"), "40");
  EXPECT_EQ(text("reward", "Title"), "Free box opened!") << "the free box's own screen";
  EXPECT_EQ(text("refused", "GoldCount"), "640") << "the shop shows the credited balance";
  EXPECT_TRUE(shown("refused", "PanelErrorBoxOpen"));
  EXPECT_EQ(text("refused", "TextPanel").rfind("The box opens again in ", 0), 0u) << text("refused", "TextPanel");
  EXPECT_EQ(stored("coins"), "640");
  EXPECT_EQ(stored("boxCode"), "0");
  // The server credited the same prize: the next login keeps it.
  play("");
  EXPECT_EQ(stored("coins"), "640");
}

TEST_F(Journey, TheBigBoxIsBoughtForCoinsAndRefusedWithoutThem) {
  play(kToShop + "frames 20\n" + dumpScene("prices") + "press GoldButton\nuntil-scene BoxBigOpenScene 300\nframes 2\n" +
       dumpScene("bought") + kTouchToShop + "press GoldButton\nframes 90\n" + dumpScene("short"));
  // The paid buttons say what a tap spends, as the server prices it.
  const std::string prices = readFile(dumpPath("prices"));
  EXPECT_NE(prices.find("\"text\": \"500 coins\""), std::string::npos);
  EXPECT_NE(prices.find("\"text\": \"50 gems\""), std::string::npos);
  EXPECT_EQ(text("bought", "Amount"), "200");
  EXPECT_EQ(text("bought", "Title"), "Big box opened!");
  // The device credits the prize and never takes the price; the server did both.
  EXPECT_EQ(stored("Reason"), "");
  EXPECT_TRUE(shown("short", "PanelErrorBoxOpen"));
  EXPECT_EQ(text("short", "TextPanel"), "The big box costs 500 coins; you have 300.");
  // Back on the shop the server's balance replaces the device's 800 (600 + 200 credited).
  EXPECT_EQ(stored("coins"), "300");
  EXPECT_EQ(text("short", "GoldCount"), "300");
  play("");
  EXPECT_EQ(stored("coins"), "300") << "600 - 500 + 200, as the server holds it";
}

TEST_F(Journey, ACharacterBoughtIsRevealedAndOwnedAfterTheNextLogin) {
  play("load-scene CharacterShop\nuntil-scene CharacterShop 5\nframes 60\n" + dumpScene("offers") +
       "press BuySlot1\nuntil-scene charactersDropped 300\nframes 90\n" + dumpScene("reveal") + kTouchToShop +
       "frames 90\n");
  EXPECT_EQ(text("offers", "Price"), "300 coins");
  const std::string bought = stored("newSkarmer");
  ASSERT_TRUE(bought == "Pimi" || bought == "Tarko" || bought == "Zuda") << bought;
  EXPECT_EQ(text("reveal", "NameSkarmer"), bought);
  EXPECT_TRUE(shown("reveal", "PanelSkarmer"));
  EXPECT_EQ(stored(bought), "True");
  EXPECT_EQ(stored("coins"), "300") << "back on the shop, the server's balance, which took the price";

  play("load-scene CharactersEdit\nuntil-scene CharactersEdit 5\nframes 2\n" + dumpScene("choice"));
  EXPECT_EQ(stored(bought), "True") << "the server kept the purchase";
  EXPECT_EQ(stored("coins"), "300");
  EXPECT_TRUE(shown("choice", "Button" + bought));
}

TEST_F(Journey, APromoCodeCountsOnceAndIsRefusedTheSecondTime) {
  play("load-scene ShopPromo\nuntil-scene ShopPromo 5\nframes 2\ntype Input WELCOME\npress RedeemButton\nframes 90\n" +
       dumpScene("granted") + "press RedeemButton\nframes 90\n" + dumpScene("refused"));
  EXPECT_TRUE(shown("granted", "PromoA"));
  EXPECT_FALSE(shown("granted", "ErrorPromo"));
  EXPECT_FALSE(shown("refused", "PromoA"));
  EXPECT_TRUE(shown("refused", "ErrorPromo"));
  EXPECT_EQ(stored("coins"), "700");
  play("");
  EXPECT_EQ(stored("coins"), "700");
}

// A seed under which the game's first draw below 100 is (or is not) 99, and its next below 11
// is `index`.
uint64_t seedFor(bool characterDraw, int index) {
  for (uint64_t seed = 1; seed < 1000000; ++seed) {
    Random random(seed);
    if ((random.range(0, 100) == 99) != characterDraw) continue;
    if (!characterDraw || random.range(0, 11) == index) return seed;
  }
  return 0;
}

TEST_F(Journey, AFinishedAdvertOpensTheRewardScreenOrDrawsACharacter) {
  // The reward screen, which pays the last box's prize again: here the free box's 40.
  play(kToShop + "press FreeOpenButton\nuntil-scene BoxOpenScene 300\n" + kTouchToShop +
           "advert finished\npress FreeAdvertButton\nuntil-scene BoxOpenScene 30\nframes 2\n" + dumpScene("free") +
           kTouchToShop + "advert finished\npress BigAdvertButton\nuntil-scene BoxBigOpenScene 30\nframes 2\n" +
           dumpScene("big"),
       seedFor(false, 0));
  EXPECT_EQ(text("free", "Amount"), "40");
  EXPECT_EQ(text("big", "Amount"), "40");
  // The device's sum depends on which returns to the shop had the server's balance in before
  // the next advert; the server's own is the free box's 640 however often the screens paid.
  play("");
  EXPECT_EQ(stored("coins"), "640");

  // A drawn character: after a login every flag holds "True" or "False", never the empty
  // text that lets the advert grant one, so a character the account lacks gives nothing and
  // the player stays on the shop. Tarko stands at index 1 of the advert's list.
  ASSERT_EQ(kAdvertPrizes[1], u"Tarko");
  const ProgramRun run = play(kToShop + "advert finished\npress FreeAdvertButton\nframes 30\n" + dumpScene("drawn") +
                                  "advert skipped\npress FreeAdvertButton\nframes 30\n",
                              seedFor(true, 1));
  EXPECT_EQ(run.out.find("scene charactersDropped"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("scene BoxOpenScene"), std::string::npos) << run.out;
  EXPECT_EQ(stored("Tarko"), "False");
  EXPECT_TRUE(shown("drawn", "FreeOpenButton")) << "still on the shop";

  // While an advert plays, its Skip button is drawn as the game's own buttons are.
  play(kToShop + "press FreeAdvertButton\nframes 150\n" + dumpScene("playing"));
  EXPECT_NE(object("playing", "SkipButton").find("\"picture\": \"button/grey\""), std::string::npos)
      << object("playing", "SkipButton");
}

}  // namespace
}  // namespace skarm::test
