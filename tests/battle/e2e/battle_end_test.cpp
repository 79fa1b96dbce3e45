#include <gtest/gtest.h>

#include "battle/attack.h"
#include "battle/camera_controller.h"
#include "battle_run.h"
#include "pilot.h"
#include "platform/anim/animator.h"

namespace skarm {
namespace {

struct BattleCase {
  const char* scene;
  const char16_t* character;  // the menu's choice; its model must be the one shown
  bool win;
};

void PrintTo(const BattleCase& c, std::ostream* os) { *os << c.scene << (c.win ? " won" : " lost"); }

std::string caseName(const testing::TestParamInfo<BattleCase>& info) {
  return std::string(info.param.scene) + (info.param.win ? "Won" : "Lost");
}

class BattleEndToEnd : public testing::TestWithParam<BattleCase> {};

// From the scene's load to the menu: the pilot plays with the joystick's keyboard axes and
// the attack button. A won battle is hurried along by a player who fells a bot with every
// hit; a lost one by a player with a single hit point left who walks into the bots unarmed.
TEST_P(BattleEndToEnd, EndsInTheMenuWithTheTrophiesStoredAndReported) {
  const BattleCase& c = GetParam();
  test::BattleRun run;
  run.prefs().setInt(keys::Trophies, 25);
  run.prefs().setString(keys::SkarmerBattle, c.character);
  std::string error;
  ASSERT_TRUE(run.runScript(std::string("load-scene ") + c.scene + "\nframes 3\n", 100, error)) << error;
  ASSERT_EQ(run.engine().activeSceneName(), c.scene);

  Object* player = run.player();
  ASSERT_NE(player, nullptr);
  hero* h = player->getComponent<hero>();
  ASSERT_NE(h, nullptr);
  ASSERT_TRUE(h->isLoaded);
  ASSERT_FALSE(run.botHealths().empty());
  // The chosen character is the one model switched on under the fighter, and it runs.
  Object* shown = player->findChild(toUtf8(c.character));
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_EQ(h->ch_animator.get(), shown->getComponent<Animator>());

  if (c.win) h->attack->damage = 100000;
  else h->health->hp = 1;

  test::Pilot pilot(run.engine(), c.win);
  const long frames = run.stepUntil(
      [&] {
        pilot.act();
        return run.engine().activeSceneName() == "MenuScene";
      },
      60L * 150);
  ASSERT_EQ(run.engine().activeSceneName(), "MenuScene") << "after " << frames << " frames";

  EXPECT_EQ(run.prefs().getInt(keys::Trophies), c.win ? 35 : 19);
  auto reports = run.reports(1);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].first, u"add_trophies");
  EXPECT_EQ(reports[0].second, c.win ? u"10" : u"-6");
  // The store was saved: a fresh look at the file sees the new count.
  std::string openError;
  run.game.reset();
  auto reopened = PrefStore::open(storeFilePath(run.folder.path() + "/"), openError);
  ASSERT_TRUE(reopened) << openError;
  EXPECT_EQ(StoredPrefs(*reopened).getInt(keys::Trophies), c.win ? 35 : 19);
}

INSTANTIATE_TEST_SUITE_P(
    Battles, BattleEndToEnd,
    testing::Values(BattleCase{"CrystorScene", u"tarko", true}, BattleCase{"CrystorScene", u"tarko", false},
                    BattleCase{"VarlaScene", u"varla", true}, BattleCase{"VarlaScene", u"varla", false},
                    BattleCase{"SkarmBallBeachScene", u"pimi", true}, BattleCase{"SkarmBallBeachScene", u"pimi", false},
                    BattleCase{"LastfallScene", u"nilo", true}, BattleCase{"LastfallScene", u"nilo", false}),
    caseName);

}  // namespace
}  // namespace skarm
