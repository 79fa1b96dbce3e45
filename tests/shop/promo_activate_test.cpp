// Promo codes: the form as typed, the grant added to the stored coins, "no." as the only
// refusal, and the two indications switched independently.
#include <gtest/gtest.h>

#include "platform/text/utf.h"
#include "platform/ui/banner_note.h"
#include "platform/ui/elements.h"
#include "shop/promo_activate.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

// Drives the promo screen against a scripted server and checks the request, the coins and the two
// indications. Most tests go through redeem(), which scripts one reply, types a code, presses and
// waits for the request to finish; the accessors then read the result. Tests of an empty code, a
// double press or a lost screen call the controller directly, because they need control over what
// happens between press and reply.
class Promo : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    // The starting balance behind the expected sums, unless a test stores another.
    prefs().setString(keys::Coins, u"100");
    stage([this](Engine& e) {
      InputField& field = e.createObject("Input").addComponent<InputField>();
      Object& error = e.createObject("ErrorPromo");
      error.setActive(false);
      Object& success = e.createObject("PromoA");
      success.setActive(false);
      PromoActivate& p = e.createObject("Promo").addComponent<PromoActivate>();
      p.input = field;
      p.errorPromo = error;
      p.promoA = success;
      promo = p;
    });
    runFrames(1);
  }
  // Types `code`, presses the redeem button with the server answering `reply`.
  void redeem(const std::u16string& code, const std::string& reply) {
    server.script("/shop/promo", {reply});
    // settle() takes the total number of requests since the server started, so the count before
    // the press is the base. An empty code sends nothing and therefore can't go through this
    // helper.
    const size_t before = server.requests().size();
    promo->input->setText(code);
    promo->activatePromoB();
    settle(before + 1);
  }
  bool error() const { return promo->errorPromo->activeSelf(); }
  bool success() const { return promo->promoA->activeSelf(); }
  std::string coins() const { return toUtf8(prefs().getString(keys::Coins)); }
  Ref<PromoActivate> promo;
};

TEST_F(Promo, SendsTheCodeAsTypedWithTheLowerCaseToken) {
  // Spaces alone still count as a code and are sent. The last code holds characters that have a
  // meaning in a form body: unescaped, "+" would read as a space and "&" would end the field.
  for (const std::u16string code : {u"WELCOME", u"WELCOME ", u"   ", u"Код+&="}) {
    redeem(code, "no.");
    const ReceivedRequest r = server.requests().back();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/shop/promo");
    EXPECT_EQ(r.fieldNames(), (std::vector<std::string>{"promo", "token"}));
    EXPECT_EQ(r.field("promo"), toUtf8(code));
    EXPECT_EQ(r.field("token"), kToken);
  }
}

TEST_F(Promo, RepliesAndWhatTheyDo) {
  struct Case {
    std::string reply;
    std::string coins;  // afterwards, from 100
    bool error, success;
  };
  // Whitespace around a number and a leading sign are accepted, so "-40" takes 100 down to 60 and
  // still shows success. A reply that is neither a number nor exactly "no." changes nothing;
  // 4294967296 is 2^32, too large for 32 bits, and is dropped, not wrapped.
  const Case cases[] = {
      {"250", "350", false, true},         {" 25\n", "125", false, true}, {"-40", "60", false, true},
      {"+5", "105", false, true},          {"no.", "100", true, false},   {"No.", "100", false, false},
      {"no", "100", false, false},         {"", "100", false, false},     {"12abc", "100", false, false},
      {"4294967296", "100", false, false}, {"1 2", "100", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    // Coins and indications carry over between cases: without this reset, the error raised by
    // "no." would still be up when "No." is checked.
    prefs().setString(keys::Coins, u"100");
    promo->errorPromo->setActive(false);
    promo->promoA->setActive(false);
    redeem(u"CODE", c.reply);
    EXPECT_EQ(coins(), c.coins);
    EXPECT_EQ(error(), c.error);
    EXPECT_EQ(success(), c.success);
  }
}

TEST_F(Promo, AnUnreadableBalanceCountsAsZero) {
  prefs().setString(keys::Coins, u"many");
  redeem(u"CODE", "70");
  // "many" is read as 0, so the sum is 0 + 70.
  EXPECT_EQ(coins(), "70");
}

TEST_F(Promo, TheIndicationsSwitchIndependently) {
  redeem(u"BAD", "no.");
  EXPECT_TRUE(error());
  redeem(u"GOOD", "10");
  EXPECT_FALSE(error()) << "a grant hides the error";
  EXPECT_TRUE(success());
  redeem(u"BAD", "no.");
  EXPECT_FALSE(success()) << "a refusal hides the success";
  EXPECT_TRUE(error());
  redeem(u"GOOD", "10");
  // An empty code only shows the error: both are up now.
  const size_t sent = server.requests().size();
  promo->input->setText(u"");
  promo->activatePromoB();
  // Gives a request time to leave before the count is compared.
  runFrames(2);
  EXPECT_EQ(server.requests().size(), sent) << "nothing is sent for an empty code";
  EXPECT_TRUE(error());
  EXPECT_TRUE(success());
}

// A double tap sends the code once: a second reply ("no.", the code now spent) would cover
// the grant the first one showed.
TEST_F(Promo, ASecondPressWhileTheCodeIsOnItsWayIsIgnored) {
  server.script("/shop/promo", {"30", "no."});
  Button& button = engine.createObject("RedeemButton").addComponent<Button>();
  // Set in this test alone; the others run with no redeem button assigned.
  promo->redeemButton = button;
  promo->input->setText(u"TWICE");
  promo->activatePromoB();
  EXPECT_TRUE(button.waiting);
  promo->activatePromoB();
  ASSERT_TRUE(settle(1));
  // Extra frames in which a second request would show up in the count below.
  runFrames(5);
  EXPECT_EQ(server.requestsTo("/shop/promo").size(), 1u);
  EXPECT_FALSE(button.waiting);
  // 100 + 30, counted once.
  EXPECT_EQ(coins(), "130");
  EXPECT_TRUE(promo->promoA->activeSelf());
  EXPECT_FALSE(promo->errorPromo->activeSelf());
}

// A grant answered after the promo screen is gone is still counted, once, and noted for the
// menu's next entry; "no." leaves neither.
TEST_F(Promo, AGrantAnsweredAfterTheScreenIsGoneCountsOnceAndIsNotedForTheMenu) {
  const struct {
    std::string reply, note, coins;
  } cases[] = {
      {"250", "You got 250 coins!", "350"},
      {"no.", "", "100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    prefs().setString(keys::Coins, u"100");
    server.script("/shop/promo", {c.reply});
    // Holds the answer back until the scene has changed. The wait for the request comes first, so
    // the code is already with the server when the screen goes.
    server.holdReplies(true);
    const size_t before = server.requests().size();
    promo->input->setText(u"WELCOME");
    promo->activatePromoB();
    ASSERT_TRUE(runUntil([&] { return server.requests().size() >= before + 1; }));
    engine.loadScene("ShopScene");
    runFrames(2);
    server.holdReplies(false);
    ASSERT_TRUE(settle(before + 1));
    runFrames(3);
    // The second case expects no note, so the first one's must be gone once taken.
    EXPECT_EQ(toUtf8(takeMenuBanner()), c.note);
    EXPECT_EQ(coins(), c.coins);
    // The scene change removed the promo screen, so the next round needs a new one. The
    // indications stay unset, as that round also leaves the screen before its reply.
    stage([this](Engine& e) {
      PromoActivate& p = e.createObject("Promo").addComponent<PromoActivate>();
      p.input = e.createObject("Input").addComponent<InputField>();
      promo = p;
    });
  }
}

}  // namespace
}  // namespace skarm::test
