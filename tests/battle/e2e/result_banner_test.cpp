// Back in the menu after a battle: the banner with what that battle did to the trophies,
// for a few seconds, and none at an entry that follows no battle.
#include <gtest/gtest.h>

#include "battle/attack.h"
#include "battle_run.h"
#include "pilot.h"
#include "platform/ui/elements.h"

namespace skarm {
namespace {

struct BannerCase {
  bool win;
  int32_t trophiesBefore;
  const char16_t* shown;
};

void PrintTo(const BannerCase& c, std::ostream* os) { *os << (c.win ? "won" : "lost") << " from " << c.trophiesBefore; }

class ResultBanner : public testing::TestWithParam<BannerCase> {};

Object* resultBanner(Engine& engine) {
  Object* canvas = engine.find("Canvas");
  return canvas ? canvas->findChild("ResultBanner") : nullptr;
}

TEST_P(ResultBanner, ShowsTheBattlesRealTrophyChangeThenHides) {
  const BannerCase& c = GetParam();
  test::BattleRun run;
  run.prefs().setInt(keys::Trophies, c.trophiesBefore);
  run.prefs().setString(keys::SkarmerBattle, u"nilo");
  std::string error;
  ASSERT_TRUE(run.runScript("load-scene LastfallScene\nframes 3\n", 100, error)) << error;
  hero* h = run.playerHero();
  ASSERT_NE(h, nullptr);
  if (c.win) h->attack->damage = 100000;
  else h->health->hp = 1;

  test::Pilot pilot(run.engine(), c.win);
  run.stepUntil(
      [&] {
        pilot.act();
        return run.engine().activeSceneName() == "MenuScene";
      },
      60L * 150);
  ASSERT_EQ(run.engine().activeSceneName(), "MenuScene");
  run.step();

  Object* banner = resultBanner(run.engine());
  ASSERT_NE(banner, nullptr);
  EXPECT_TRUE(banner->activeSelf());
  Object* message = banner->findChild("Message");
  ASSERT_NE(message, nullptr);
  ASSERT_NE(message->getComponent<Text>(), nullptr);
  EXPECT_EQ(toUtf8(message->getComponent<Text>()->text), toUtf8(c.shown));

  // Gone after its few seconds of game time, and not back at the next entry.
  run.stepUntil([&] { return !banner->activeSelf(); }, 60L * 10);
  EXPECT_FALSE(banner->activeSelf());
  ASSERT_TRUE(run.runScript("load-scene MenuScene\nframes 2\n", 100, error)) << error;
  Object* again = resultBanner(run.engine());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->activeSelf());
}

// A loss from 1 to 5 keeps the count, so its banner says so rather than the rule's 6.
INSTANTIATE_TEST_SUITE_P(Battles, ResultBanner,
                         testing::Values(BannerCase{true, 25, u"Victory! +10 trophies"},
                                         BannerCase{false, 25, u"Defeated: \u22126 trophies"},
                                         BannerCase{false, 3, u"Defeated: 0 trophies"}));

}  // namespace
}  // namespace skarm
