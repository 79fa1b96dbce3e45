// Buying in the character shop: the signed report naming the slot, and what each reply does.
#include <gtest/gtest.h>

#include "platform/text/utf.h"
#include "platform/ui/banner_note.h"
#include "platform/ui/elements.h"
#include "shop/buy_shop_character.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

class Buying : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    stage([this](Engine& e) {
      Object& panel = e.createObject("PanelErrorBuy");
      Text& text = e.createObject("Text", &panel).addComponent<Text>();
      text.text = u"old text";
      panel.setActive(false);
      BuyShopCharacter& b = e.createObject("Buy").addComponent<BuyShopCharacter>();
      b.panelErrorBuy = panel;
      b.textError = text;
      buy = b;
    });
    runFrames(1);
  }
  bool panelShown() const { return buy->panelErrorBuy->activeSelf(); }
  Ref<BuyShopCharacter> buy;
};

TEST_F(Buying, EachButtonReportsItsSlot) {
  server.script("/event", {shopReply(1, u"", u"no")});
  void (BuyShopCharacter::*buttons[])() = {&BuyShopCharacter::BuyCharacterSlot1, &BuyShopCharacter::BuyCharacterSlot2,
                                           &BuyShopCharacter::BuyCharacterSlot3};
  for (size_t i = 0; i < 3; ++i) {
    (buy.get()->*buttons[i])();
    ASSERT_TRUE(settle(i + 1));
    const ReceivedRequest r = server.requests().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/event");
    EXPECT_EQ(r.fieldNames(), (std::vector<std::string>{"Token", "event", "value", "checksum"}));
    EXPECT_EQ(r.field("Token"), kToken);
    EXPECT_EQ(deciphered(r.field("event")), "by_character");
    EXPECT_EQ(deciphered(r.field("value")), "slot_" + std::to_string(i + 1));
  }
}

TEST_F(Buying, ASaleMarksTheCharacterAsOwnedAndRevealsIt) {
  server.script("/event", {shopReply(0, u"Quenna")});
  buy->BuyCharacterSlot2();
  ASSERT_TRUE(reachesScene("charactersDropped"));
  EXPECT_EQ(toUtf8(prefs().getString(keys::NewSkarmer)), "Quenna");
  EXPECT_EQ(toUtf8(flagOf(u"Quenna")), "True");
}

TEST_F(Buying, TheFlagGoesUnderTheNameExactlyAsTheServerSentIt) {
  // Not one of the roster's keys, still enciphered like every flag.
  server.script("/event", {shopReply(0, u"Tikk_Virus")});
  buy->BuyCharacterSlot1();
  ASSERT_TRUE(reachesScene("charactersDropped"));
  EXPECT_EQ(toUtf8(flagOf(u"Tikk_Virus")), "True");
  EXPECT_FALSE(store->hasKey(u"Tikk_Virus"));
}

TEST_F(Buying, ARefusalShowsTheReasonUntilThePanelIsClosed) {
  server.script("/event", {shopReply(1, u"", u"Zuda costs 600 coins; you have 120.")});
  buy->BuyCharacterSlot3();
  ASSERT_TRUE(settle(1));
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(toUtf8(buy->textError->text), "Zuda costs 600 coins; you have 120.");
  EXPECT_EQ(engine.activeSceneName(), "Stage");
  EXPECT_FALSE(prefs().hasKey(keys::NewSkarmer));
  buy->ClosePanel();
  EXPECT_FALSE(panelShown());
}

TEST_F(Buying, OtherCodesAndUnreadableRepliesChangeNothing) {
  for (const std::string& reply :
       {shopReply(2, u"Zuda", u"odd"), std::string(""), std::string("no."), std::string("[1,2]")}) {
    SCOPED_TRACE(reply);
    server.script("/event", {reply});
    const size_t before = server.requests().size();
    buy->BuyCharacterSlot1();
    ASSERT_TRUE(settle(before + 1));
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(toUtf8(buy->textError->text), "old text");
    EXPECT_EQ(engine.activeSceneName(), "Stage");
    EXPECT_FALSE(prefs().hasKey(keys::NewSkarmer));
  }
}

// A double tap is one purchase: the second press comes while the first is on its way, and
// its button shows that it waits. Once the reply is in, the button buys again.
TEST_F(Buying, ASecondPressWhileThePurchaseIsOnItsWayIsIgnored) {
  server.script("/event", {shopReply(1, u"", u"first"), shopReply(1, u"", u"second")});
  Button& button = engine.createObject("BuySlot1").addComponent<Button>();
  buy->buttonBuy1 = button;
  buy->BuyCharacterSlot1();
  EXPECT_TRUE(button.waiting);
  buy->BuyCharacterSlot1();
  button.press();
  ASSERT_TRUE(settle(1));
  runFrames(5);
  EXPECT_EQ(server.requestsTo("/event").size(), 1u);
  EXPECT_FALSE(button.waiting);
  EXPECT_EQ(toUtf8(buy->textError->text), "first");
  // Another slot is another purchase, and the first slot buys again after its reply.
  buy->BuyCharacterSlot2();
  buy->BuyCharacterSlot1();
  ASSERT_TRUE(settle(3));
  EXPECT_EQ(server.requestsTo("/event").size(), 3u);
}

// A sale answered after the shop is gone (a scene change the player did not choose) is still
// owned, and the menu's next entry says so; a refusal leaves no note.
TEST_F(Buying, ASaleAnsweredAfterTheShopIsGoneIsOwnedAndNotedForTheMenu) {
  const struct {
    std::string reply;
    std::string note, flag;
  } cases[] = {
      {shopReply(0, u"Quenna"), "You got Quenna!", "True"},
      {shopReply(1, u"", u"no"), "", "False"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    runFrames(1);
    setFlag(u"Quenna", u"False");
    server.script("/event", {c.reply});
    server.holdReplies(true);
    const size_t before = server.requests().size();
    buy->BuyCharacterSlot1();
    ASSERT_TRUE(runUntil([&] { return server.requests().size() >= before + 1; }));
    engine.loadScene("ShopScene");
    runFrames(2);
    server.holdReplies(false);
    ASSERT_TRUE(settle(before + 1));
    EXPECT_EQ(toUtf8(takeMenuBanner()), c.note);
    EXPECT_EQ(toUtf8(flagOf(u"Quenna")), c.flag);
    stage([this](Engine& e) { buy = e.createObject("Buy").addComponent<BuyShopCharacter>(); });
  }
}

}  // namespace
}  // namespace skarm::test
