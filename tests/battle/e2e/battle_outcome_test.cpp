#include <gtest/gtest.h>

#include <string>

#include "battle_run.h"

namespace skarm {
namespace {

// An idle player in the arena with the engine's random source seeded: the bots find, chase
// and fell them the same way every run. This pins how such a battle goes, frame for frame,
// so that work on the engine's speed cannot change a battle's course unnoticed.
TEST(BattleOutcome, AnIdlePlayerInTheArenaFallsTheSameWayForTheSameSeed) {
  test::BattleRun run(11);
  run.prefs().setInt(keys::Trophies, 25);
  run.prefs().setString(keys::SkarmerBattle, u"tarko");
  std::string error;
  ASSERT_TRUE(run.runScript("load-scene CrystorScene\nframes 3\n", 100, error)) << error;
  ASSERT_EQ(run.engine().activeSceneName(), "CrystorScene");
  hero* h = run.playerHero();
  ASSERT_NE(h, nullptr);

  // The hit points of every fighter a little into the battle, in the order the scene made them.
  run.stepUntil([] { return false; }, 600);
  std::string hitPoints = std::to_string(h->health->hp);
  for (Health* bot : run.botHealths()) hitPoints += " " + std::to_string(bot->hp);

  const long frames = run.stepUntil([&] { return run.engine().activeSceneName() == "MenuScene"; }, 6000);
  ASSERT_EQ(run.engine().activeSceneName(), "MenuScene");
  EXPECT_EQ(hitPoints, "2200 650 650 650 650 650 407 416 503 398");
  EXPECT_EQ(frames, 3273);
  EXPECT_EQ(run.prefs().getInt(keys::Trophies), 19);
}

}  // namespace
}  // namespace skarm
