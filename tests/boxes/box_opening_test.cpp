// Opening the free box and the big box: the report each button posts and what each kind of
// reply does on the device.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/protocol.h"
#include "menu/menu.h"
#include "platform/text/utf.h"
#include "platform/ui/banner_note.h"
#include "platform/ui/elements.h"
#include "tests/boxes/box_screen.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

class BoxOpening : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    stage([this](Engine& e) { screen.build(e); });
    runFrames(1);
  }
  // Presses `button` with the server answering `reply`, and lets the reply be handled.
  void open(void (*press)(BoxScreen&), const std::string& reply) {
    server.script("/event", {reply});
    press(screen);
    settle(1);
  }
  BoxScreen screen;
};

void pressFree(BoxScreen& s) { s.free->Open(); }
void pressBig(BoxScreen& s) { s.big->OpenBig(); }
void pressGold(BoxScreen& s) { s.big->OpenByGold(); }
void pressGems(BoxScreen& s) { s.big->OpenByGems(); }

TEST_F(BoxOpening, EachButtonPostsItsSignedReport) {
  struct Case {
    void (*press)(BoxScreen&);
    const char* event;
    const char* value;
  };
  const Case cases[] = {
      {pressFree, "open_box_free", "box"},
      {pressBig, "open_box_free", "big"},
      {pressGold, "open_box_pay", "big_gold"},
      {pressGems, "open_box_pay", "big_gems"},
  };
  server.script("/event", {boxReply(3, 0, 0, u"", u"later")});
  size_t sent = 0;
  for (const Case& c : cases) {
    c.press(screen);
    ASSERT_TRUE(settle(++sent));
    const ReceivedRequest r = server.requestsTo("/event").back();
    EXPECT_EQ(r.fieldNames(), (std::vector<std::string>{"Token", "event", "value", "checksum"}));
    EXPECT_EQ(r.field("Token"), kToken);
    EXPECT_EQ(deciphered(r.field("event")), c.event);
    EXPECT_EQ(deciphered(r.field("value")), c.value);
  }
}

TEST_F(BoxOpening, TheFreeAndTheBigFreeOpeningLogTheirReplyThePurchasesDoNot) {
  const std::string reply = boxReply(3, 0, 0, u"", u"logged reason");
  auto logged = [&] {
    const bool found = std::find(logLines.begin(), logLines.end(), reply) != logLines.end();
    logLines.clear();
    return found;
  };
  open(pressFree, reply);
  EXPECT_TRUE(logged());
  open(pressBig, reply);
  EXPECT_TRUE(logged());
  open(pressGold, reply);
  EXPECT_FALSE(logged());
  open(pressGems, reply);
  EXPECT_FALSE(logged());
}

struct ReplyCase {
  const char* what;
  void (*press)(BoxScreen&);
  std::string reply;
  // What follows: the scene, the panel and its text, and the stored keys (-1: absent).
  std::string scene;
  bool panel;
  std::u16string panelText;
  int boxCode, coinsNew, gemsNew;
  std::u16string newSkarmer;
  std::u16string reason;  // "Reason" as stored; u"-" for absent
};

class BoxReplies : public BoxOpening, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(BoxReplies, DoWhatTheirCodeSays) {
  const ReplyCase& c = GetParam();
  open(c.press, c.reply);
  runFrames(1);
  EXPECT_EQ(engine.activeSceneName(), c.scene);
  if (c.scene == "Stage") {
    EXPECT_EQ(screen.panelShown(), c.panel);
    EXPECT_EQ(toUtf8(screen.text->text), toUtf8(c.panelText));
  }
  const StoredPrefs p = prefs();
  auto intOrAbsent = [&](std::u16string_view key) { return p.hasKey(key) ? p.getInt(key) : -1; };
  EXPECT_EQ(intOrAbsent(keys::BoxCode), c.boxCode);
  EXPECT_EQ(intOrAbsent(keys::CoinsNew), c.coinsNew);
  EXPECT_EQ(intOrAbsent(keys::GemsNew), c.gemsNew);
  EXPECT_EQ(toUtf8(p.getString(keys::NewSkarmer)), toUtf8(c.newSkarmer));
  EXPECT_EQ(toUtf8(p.hasKey(keys::Reason) ? p.getString(keys::Reason) : u"-"), toUtf8(c.reason));
  if (!c.newSkarmer.empty()) {
    EXPECT_EQ(toUtf8(flagOf(c.newSkarmer)), "True");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Codes, BoxReplies,
    ::testing::Values(
        ReplyCase{"refusal shows the reason", pressFree, boxReply(3, 5, 5, u"", u"The box opens again in 2 h."),
                  "Stage", true, u"The box opens again in 2 h.", -1, -1, -1, u"", u"-"},
        ReplyCase{"refusal with an empty reason shows an empty panel", pressFree, boxReply(3), "Stage", true, u"", -1,
                  -1, -1, u"", u"-"},
        ReplyCase{"coins: both amounts stored", pressFree, boxReply(0, 50, 7), "BoxOpenScene", false, u"old text", 0,
                  50, 7, u"", u"-"},
        ReplyCase{"gems", pressFree, boxReply(1, 0, 12), "BoxOpenScene", false, u"old text", 1, 0, 12, u"", u"-"},
        ReplyCase{"character", pressFree, boxReply(2, 0, 0, u"Zuda"), "charactersDropped", false, u"old text", 2, -1,
                  -1, u"Zuda", u"-"},
        ReplyCase{"unknown code: Out Of Syns., the code kept", pressFree, boxReply(7), "Stage", true, u"Out Of Syns.",
                  7, -1, -1, u"", u"-"},
        ReplyCase{"nothing arrived", pressFree, "", "Stage", false, u"old text", -1, -1, -1, u"", u"-"},
        ReplyCase{"not a record", pressFree, "Internal Server Error", "Stage", false, u"old text", -1, -1, -1, u"",
                  u"-"},
        ReplyCase{"an empty object is a coin prize of 0", pressFree, "{}", "BoxOpenScene", false, u"old text", 0, 0, 0,
                  u"", u"-"},
        ReplyCase{"big free opening with gems keeps no reason", pressBig, boxReply(1, 0, 20, u"", u"why"),
                  "BoxBigOpenScene", false, u"old text", 1, 0, 20, u"", u"-"},
        ReplyCase{"gold purchase keeps the reason", pressGold, boxReply(0, 300, 4, u"", u"paid 500"), "BoxBigOpenScene",
                  false, u"old text", 0, 300, 4, u"", u"paid 500"},
        ReplyCase{"gem purchase refused stores nothing", pressGems,
                  boxReply(3, 0, 0, u"", u"The big box costs 50 gems; you have 3."), "Stage", true,
                  u"The big box costs 50 gems; you have 3.", -1, -1, -1, u"", u"-"},
        ReplyCase{"gem purchase of a character", pressGems, boxReply(2, 0, 0, u"Nebb", u"x"), "charactersDropped",
                  false, u"old text", 2, -1, -1, u"Nebb", u"-"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// The paid buttons show the server's prices; a reply that is no price leaves their own text.
TEST_F(ControllerTest, TheBigBoxsPaidButtonsShowTheServersPrices) {
  const struct {
    std::string gold, gems;
    std::u16string goldLabel, gemsLabel;
  } cases[] = {
      {"500", "50", u"500 coins", u"50 gems"},
      {"0", "7", u"0 coins", u"7 gems"},
      {"", "", u"Buy with coins", u"Buy with gems"},  // not reached: no figure
      {"<html>404</html>", "-3", u"Buy with coins", u"Buy with gems"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gold + " / " + c.gems);
    server.script(std::string(protocol::BigBoxGoldCostPath), {c.gold});
    server.script(std::string(protocol::BigBoxGemsCostPath), {c.gems});
    const size_t before = server.requests().size();
    BoxScreen screen;
    Ref<Text> gold, gems;
    stage([&](Engine& e) {
      screen.build(e);
      gold = e.createObject("GoldLabel").addComponent<Text>();
      gold->text = u"Buy with coins";
      gems = e.createObject("GemsLabel").addComponent<Text>();
      gems->text = u"Buy with gems";
      screen.big->goldPrice = gold;
      screen.big->gemsPrice = gems;
    });
    ASSERT_TRUE(settle(before + 2));
    EXPECT_EQ(toUtf8(gold->text), toUtf8(c.goldLabel));
    EXPECT_EQ(toUtf8(gems->text), toUtf8(c.gemsLabel));
  }
}

TEST_F(BoxOpening, ACharacterAlreadyOwnedIsStillRevealed) {
  setFlag(u"Quenna", u"True");
  open(pressFree, boxReply(2, 0, 0, u"Quenna"));
  ASSERT_TRUE(reachesScene("charactersDropped", 5));
  EXPECT_EQ(toUtf8(prefs().getString(keys::NewSkarmer)), "Quenna");
  EXPECT_EQ(toUtf8(flagOf(u"Quenna")), "True");
}

TEST_F(BoxOpening, ARefusalAfterAPrizeLeavesThePrizeKeysAsTheyWere) {
  prefs().setInt(keys::BoxCode, 1);
  prefs().setInt(keys::GemsNew, 9);
  open(pressGold, boxReply(3, 0, 0, u"", u"The big box costs 500 coins; you have 120."));
  EXPECT_TRUE(screen.panelShown());
  EXPECT_EQ(prefs().getInt(keys::BoxCode), 1);
  EXPECT_EQ(prefs().getInt(keys::GemsNew), 9);
}

// A double tap on a paid button buys one box: the second press comes while the first is on
// its way, and the button shows that it waits. Each paid button waits on its own.
TEST_F(BoxOpening, ASecondPressOfAPaidButtonWhileItsPurchaseIsOnItsWayIsIgnored) {
  server.script("/event", {boxReply(3, 0, 0, u"", u"short")});
  Button& gold = engine.createObject("GoldButton").addComponent<Button>();
  Button& gems = engine.createObject("GemsButton").addComponent<Button>();
  screen.big->goldButton = gold;
  screen.big->gemsButton = gems;
  pressGold(screen);
  EXPECT_TRUE(gold.waiting);
  EXPECT_FALSE(gems.waiting);
  pressGold(screen);
  gold.press();
  pressGems(screen);
  ASSERT_TRUE(settle(2));
  runFrames(5);
  const auto sent = server.requestsTo("/event");
  ASSERT_EQ(sent.size(), 2u);
  // The two go out at once; either may arrive first.
  std::vector<std::string> values{deciphered(sent[0].field("value")), deciphered(sent[1].field("value"))};
  std::sort(values.begin(), values.end());
  EXPECT_EQ(values, (std::vector<std::string>{"big_gems", "big_gold"}));
  EXPECT_FALSE(gold.waiting);
  EXPECT_FALSE(gems.waiting);
  // Answered, the button buys again.
  pressGold(screen);
  ASSERT_TRUE(settle(3));
}

// Back during a purchase on its way waits for its answer: a prize is shown on its own screen
// (here a fighter's reveal), a refusal lets the player leave once it is in.
TEST_F(BoxOpening, LeavingDuringAPurchaseWaitsForItsAnswer) {
  const struct {
    std::string reply, scene;
  } cases[] = {
      {boxReply(2, 0, 0, u"Nilo"), "charactersDropped"},
      {boxReply(3, 0, 0, u"", u"short"), "ShopScene"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    stage([this](Engine& e) { screen.build(e); });
    runFrames(1);
    Button& gold = engine.createObject("GoldButton").addComponent<Button>();
    screen.big->goldButton = gold;
    Menu& menu = engine.createObject("MenuController").addComponent<Menu>();
    server.script("/event", {c.reply});
    const size_t before = server.requests().size();
    pressGold(screen);
    menu.loadShopScene();
    runFrames(1);
    // A prize may already be on its way to its screen; a refusal has not let the player go yet.
    if (c.scene == "ShopScene") {
      EXPECT_EQ(engine.activeSceneName(), "Stage") << "still waiting for the answer";
    }
    ASSERT_TRUE(settle(before + 1));
    EXPECT_TRUE(reachesScene(c.scene, 30));
    if (c.scene == "charactersDropped") {
      EXPECT_EQ(toUtf8(prefs().getString(keys::NewSkarmer)), "Nilo");
    }
  }
}

// Back pressed during a purchase on its way shows that it waits with the purchase's own
// spinner, and goes once the answer is in (a refusal here, so the screen stays until then).
TEST_F(BoxOpening, BackWaitingForAPurchaseShowsTheSpinner) {
  Button& gold = engine.createObject("GoldButton").addComponent<Button>();
  screen.big->goldButton = gold;
  Menu& menu = engine.createObject("MenuController").addComponent<Menu>();
  Button& back = engine.createObject("Back").addComponent<Button>();
  back.addAction([&menu] { menu.loadShopScene(); });
  ASSERT_TRUE(settle(server.requests().size()));
  server.script("/event", {boxReply(3, 0, 0, u"", u"short")});
  server.holdReplies(true);
  const size_t before = server.requests().size();
  pressGold(screen);
  ASSERT_TRUE(runUntil([&] { return server.requests().size() >= before + 1; }));
  EXPECT_FALSE(back.waiting);
  back.press();
  runFrames(2);
  ASSERT_EQ(engine.activeSceneName(), "Stage");
  EXPECT_TRUE(back.waiting) << "Back shows its spinner while it waits";
  EXPECT_TRUE(gold.waiting);
  server.holdReplies(false);
  ASSERT_TRUE(settle(before + 1));
  EXPECT_TRUE(reachesScene("ShopScene", 30));
}

// A purchase whose screen is gone before its reply (a scene change the player did not
// choose): the server has taken the payment, so the prize is still stored, once, and the
// menu's next entry gets a note of it. A refusal leaves neither.
TEST_F(BoxOpening, APrizeAnsweredAfterItsScreenIsGoneIsStoredOnceAndNotedForTheMenu) {
  const struct {
    std::string reply;
    std::u16string note;
    std::u16string_view key, before, after;  // the store entry the prize lands in
  } cases[] = {
      {boxReply(2, 0, 0, u"Nilo"), u"You got Nilo!", u"", u"", u""},
      {boxReply(2, 0, 0, u"Tikk"), u"You got TIKK!", u"", u"", u""},
      {boxReply(0, 300, 0), u"You got 300 coins!", keys::Coins, u"1000", u"1300"},
      {boxReply(1, 0, 50), u"You got 50 gems!", keys::Gems, u"7", u"57"},
      {boxReply(3, 0, 0, u"", u"short"), u"", keys::Coins, u"1000", u"1000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toUtf8(c.note));
    stage([this](Engine& e) { screen.build(e); });
    ASSERT_TRUE(settle(server.requests().size()));
    setFlag(u"Nilo", u"False");
    setFlag(u"Tikk", u"False");
    if (!c.key.empty()) prefs().setString(c.key, c.before);
    server.script("/event", {c.reply});
    server.holdReplies(true);
    const size_t before = server.requests().size();
    pressGold(screen);
    ASSERT_TRUE(runUntil([&] { return server.requests().size() >= before + 1; }));
    engine.loadScene("ShopScene");
    runFrames(2);
    ASSERT_EQ(engine.activeSceneName(), "ShopScene");
    server.holdReplies(false);
    ASSERT_TRUE(settle(before + 1));
    runFrames(3);
    EXPECT_EQ(engine.activeSceneName(), "ShopScene") << "the note stands in for the prize's screen";
    EXPECT_EQ(toUtf8(takeMenuBanner()), toUtf8(c.note));
    EXPECT_TRUE(takeMenuBanner().empty()) << "one note, for one entry";
    if (c.key.empty()) {
      EXPECT_EQ(flagOf(c.note == u"You got Nilo!" ? u"Nilo" : u"Tikk"), u"True");
    } else {
      EXPECT_EQ(toUtf8(prefs().getString(c.key)), toUtf8(c.after));
    }
  }
}

// The screen that handles its own reply leaves no note: the prize is shown once, on its screen.
TEST_F(BoxOpening, APrizeHandledOnItsScreenLeavesNoNoteForTheMenu) {
  takeMenuBanner();
  open(pressGold, boxReply(2, 0, 0, u"Nilo"));
  ASSERT_TRUE(reachesScene("charactersDropped", 30));
  runFrames(3);
  EXPECT_TRUE(takeMenuBanner().empty());
}

TEST_F(BoxOpening, TwoQuickPressesPostTwoReports) {
  server.script("/event", {boxReply(3, 0, 0, u"", u"first"), boxReply(3, 0, 0, u"", u"second")});
  screen.free->Open();
  screen.free->Open();
  ASSERT_TRUE(settle(2));
  EXPECT_EQ(server.requestsTo("/event").size(), 2u);
  EXPECT_TRUE(screen.panelShown());
}

}  // namespace
}  // namespace skarm::test
