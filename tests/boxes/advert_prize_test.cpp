// The rewarded advert of both boxes: the request, and the prize a finished advert draws on
// the device (the reward screen nearly always, a character one time in a hundred).
#include <gtest/gtest.h>

#include "boxes/box_advert.h"
#include "core/settings.h"
#include "platform/text/utf.h"
#include "tests/boxes/box_screen.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

enum class Which { Free, Big };

// An index of -1 stands for a draw without a character; the flag fields are then neither stored
// nor checked.
struct AdvertCase {
  const char* what;
  Which box;
  ShowResult result;
  bool characterDraw;
  int index;  // into the advert prize list
  std::u16string flagBefore;
  std::string scene;
  std::u16string newSkarmer;  // "newSkarmer" afterwards
  std::u16string flagAfter;
  bool reported;  // "skarmers_unlock" posted
};

class AdvertScreen : public ControllerTest {
 protected:
  // The base set-up has to come first, since the stage and the preferences build on it. The stored
  // "Gorv" lets a test tell an untouched "newSkarmer" from a granted one.
  void SetUp() override {
    ControllerTest::SetUp();
    stage([this](Engine& e) { screen.build(e); });
    // The last box reply's prize, which the advert's reward screen credits again.
    prefs().setInt(keys::BoxCode, 0);
    prefs().setInt(keys::CoinsNew, 40);
    prefs().setString(keys::NewSkarmer, u"Gorv");
    runFrames(1);
  }
  // Calls the box's advert method directly, without a button press.
  void watch(Which box) {
    if (box == Which::Free) screen.free->openWitchAds();
    else screen.big->openWitchAds();
  }
  BoxScreen screen;
};

class AdvertPrize : public AdvertScreen, public ::testing::WithParamInterface<AdvertCase> {};

TEST_P(AdvertPrize, GivesWhatTheDrawsSay) {
  const AdvertCase& c = GetParam();
  // The test on the index keeps -1 from reaching the prize list. The empty name it yields then
  // skips the flag steps.
  const std::u16string drawn(c.index >= 0 ? kAdvertPrizes[c.index] : u"");
  if (!drawn.empty()) setFlag(drawn, c.flagBefore);
  // The seed is picked so that the coming draws give this case's outcome. It has to be set before
  // the advert is watched, because the prize is drawn after that.
  engine.random().setSeed(seedFor(c.characterDraw, c.index));
  // Settles the advert's result in advance, so three frames are enough and the countdown does not
  // have to play.
  ads->decide(c.result);
  watch(c.box);
  EXPECT_EQ(ads->gameId(), currentSettings().AdGameId);
  EXPECT_FALSE(ads->testMode());
  runFrames(3);
  if (c.reported) settle(1);
  EXPECT_EQ(engine.activeSceneName(), c.scene);
  EXPECT_EQ(toUtf8(prefs().getString(keys::NewSkarmer)), toUtf8(c.newSkarmer));
  if (!drawn.empty()) {
    EXPECT_EQ(toUtf8(flagOf(drawn)), toUtf8(c.flagAfter));
  }
  // The advert never touches the prize keys.
  EXPECT_EQ(prefs().getInt(keys::BoxCode), 0);
  EXPECT_EQ(prefs().getInt(keys::CoinsNew), 40);
  const auto reports = server.requestsTo("/event");
  // The count is checked for silent cases too: a character granted by the big box must post
  // nothing.
  ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
  if (c.reported) {
    // Name and value travel enciphered, so they are deciphered before the comparison. The value
    // must be the drawn entry of the prize list.
    EXPECT_EQ(deciphered(reports[0].field("event")), "skarmers_unlock");
    EXPECT_EQ(deciphered(reports[0].field("value")), toUtf8(drawn));
  }
}

// The skipped case has the same draw as the first granted one, index 7 with nothing stored, so
// only the advert's result can make the difference. Case names come from the index because test
// names may not contain the spaces and colons of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Draws, AdvertPrize,
    ::testing::Values(
        AdvertCase{"free: reward screen", Which::Free, ShowResult::Finished, false, -1, u"", "BoxOpenScene", u"Gorv",
                   u"", false},
        AdvertCase{"big: its own reward screen", Which::Big, ShowResult::Finished, false, -1, u"", "BoxBigOpenScene",
                   u"Gorv", u"", false},
        AdvertCase{"free: a never-stored character is granted and reported", Which::Free, ShowResult::Finished, true, 7,
                   u"", "charactersDropped", u"Zuda", u"True", true},
        AdvertCase{"big: granted without a report", Which::Big, ShowResult::Finished, true, 8, u"", "charactersDropped",
                   u"Nilo", u"True", false},
        AdvertCase{"an owned character: the reward screen", Which::Free, ShowResult::Finished, true, 1, u"True",
                   "BoxOpenScene", u"Gorv", u"True", false},
        AdvertCase{"big: an owned character: its reward screen", Which::Big, ShowResult::Finished, true, 0, u"True",
                   "BoxBigOpenScene", u"Gorv", u"True", false},
        AdvertCase{"a character flagged False: nothing at all", Which::Free, ShowResult::Finished, true, 2, u"False",
                   "Stage", u"Gorv", u"False", false},
        AdvertCase{"skipped: nothing", Which::Free, ShowResult::Skipped, true, 7, u"", "Stage", u"Gorv", u"", false},
        AdvertCase{"failed: nothing", Which::Big, ShowResult::Failed, false, -1, u"", "Stage", u"Gorv", u"", false}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

// Both boxes are pressed, and neither may show an advert, change the scene or open the panel.
TEST_F(AdvertScreen, AnAdvertThatIsNotReadyIsNotShown) {
  ads->setReady(false);
  screen.free->openWitchAds();
  screen.big->openWitchAds();
  runFrames(3);
  EXPECT_TRUE(ads->initialized()) << "initialised on every press";
  EXPECT_EQ(ads->shownCount(), 0);
  EXPECT_EQ(engine.activeSceneName(), "Stage");
  EXPECT_FALSE(screen.panelShown());
}

TEST_F(AdvertScreen, UndecidedTheLocalAdvertPlaysItsCountdownAndFinishes) {
  // No decide() call here, so the advert runs its own countdown. The seed rules out a character,
  // which leaves the reward screen as the one expected end.
  engine.random().setSeed(seedFor(false));
  screen.free->openWitchAds();
  runFrames(2);
  ASSERT_TRUE(ads->showing());
  EXPECT_NE(engine.find("AdvertOverlay"), nullptr);
  EXPECT_EQ(engine.find("SkipButton"), nullptr) << "no skip at first";
  runFrames(LocalAdService::kSkipAfterFrames);
  EXPECT_NE(engine.find("SkipButton"), nullptr);
  EXPECT_EQ(engine.activeSceneName(), "Stage");
  // The full play length is an upper limit, as part of the countdown has already run.
  EXPECT_TRUE(reachesScene("BoxOpenScene", LocalAdService::kPlayFrames));
}

TEST_F(AdvertScreen, TheSkipButtonSkips) {
  screen.big->openWitchAds();
  // The 2 extra frames match those the test above runs before it starts counting towards the skip
  // button.
  runFrames(LocalAdService::kSkipAfterFrames + 2);
  Object* skip = engine.find("SkipButton");
  ASSERT_NE(skip, nullptr);
  skip->getComponent<Button>()->press();
  runFrames(2);
  EXPECT_FALSE(ads->showing());
  EXPECT_EQ(engine.find("AdvertOverlay"), nullptr);
  // Runs for a whole advert's length after the skip, so a countdown that had gone on unseen would
  // finish here and change the scene.
  runFrames(LocalAdService::kPlayFrames);
  EXPECT_EQ(engine.activeSceneName(), "Stage") << "a skipped advert gives nothing";
}

}  // namespace
}  // namespace skarm::test
