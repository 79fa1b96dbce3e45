#include <gtest/gtest.h>

#include <string>

#include "app/headless_runner.h"
#include "app/script_runner.h"
#include "platform/physics/physics_world.h"
#include "tests/support/arena_battle.h"

namespace skarm {
namespace {

// The arena benchmarks are only worth their figures if they measure the battle the program
// ships: the same battle through the headless program's own runner forms exactly the
// trigger contacts of the benchmark's, frame for frame the same work.
TEST(ArenaBenchmark, ItsBattleIsTheHeadlessProgramsBattle) {
  constexpr long kMaxFrames = 6000;
  uint64_t programContacts = 0;
  {
    test::ArenaGame program(11);
    std::string error;
    auto script = ScriptRunner::parse(test::arenaBattleScript(kMaxFrames), "battle script", error);
    ASSERT_TRUE(script) << error;
    script->setRegistry(&program.game().registry());
    ASSERT_EQ(runHeadless(program.game(), &*script, std::nullopt), 0);
    ASSERT_EQ(program.engine().activeSceneName(), "MenuScene");
    programContacts = program.engine().system<PhysicsWorld>()->queryCounts().contacts;
  }
  test::ArenaGame bench(11);
  long timed = 0;
  const test::ArenaBattleCounts counts = test::playArenaBattle(bench.game(), kMaxFrames, [&](double) { ++timed; });
  ASSERT_TRUE(counts.reachedMenu);
  EXPECT_GT(counts.contacts, 0u);
  EXPECT_EQ(counts.contacts, programContacts);
  EXPECT_EQ(timed, counts.frames - 2);
}

}  // namespace
}  // namespace skarm
