#include <gtest/gtest.h>

#include <filesystem>

#include "app/game.h"
#include "app/replay_tool.h"
#include "core/settings.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "replay/replay_folder.h"
#include "tests/app/child_process.h"
#include "tests/battle/e2e/pilot.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

// One recorded battle: a game that has been to the menu first (so the battle is not the first
// thing the engine and the collision world ever saw), then fights until the battle ends or
// `maxTicks` pass, when it leaves for the menu.
struct Recording {
  Replay replay;
  std::string error;
};

Recording recordBattle(const char* scene, const char16_t* fighter, bool axes, long maxTicks, uint64_t seed) {
  Recording out;
  test::TempDir folder;
  test::ScriptedServer server;
  server.script("/event", {"ok"});
  GameSetup setup;
  setup.dataDir = folder.path() + "/data";
  setup.serverUrl = server.baseUrl();
  setup.seed = seed;
  setup.recordDir = folder.path() + "/replays";
  {
    auto game = Game::create(setup, out.error);
    if (!game) return out;
    Engine& engine = game->engine();
    engine.setLogSink([](const std::string&) {});
    StoredPrefs prefs(game->store());
    prefs.setString(keys::SkarmerBattle, fighter);
    prefs.setInt(keys::Trophies, 40);
    prefs.setString(keys::Camera3D, axes ? u"True" : u"False");
    engine.loadSceneNow("MenuScene");
    for (int i = 0; i < 30; ++i) engine.step();
    engine.loadScene(scene);
    engine.step();
    test::Pilot pilot(engine, test::PilotStyle{.thumbs = true, .stick = !axes});
    for (long t = 0; t < maxTicks && engine.activeSceneName() == scene; ++t) {
      pilot.act();
      engine.step();
    }
    if (engine.activeSceneName() == scene) {
      engine.loadScene("MenuScene");
      engine.step();
    }
  }
  useSettings(Settings::defaults());
  const std::string path = newestReplayFile(folder.path() + "/replays");
  if (path.empty()) out.error = "no replay was written";
  else readReplayFile(path, out.replay, out.error);
  return out;
}

struct ModeCase {
  const char* scene;
  const char16_t* fighter;
  bool axes;
};

class RecordAndReplay : public testing::TestWithParam<ModeCase> {};

// Every mode: the re-run passes every checkpoint and comes to the recorded outcome.
TEST_P(RecordAndReplay, TheReRunMatchesEveryCheckpointAndTheOutcome) {
  const ModeCase c = GetParam();
  const Recording rec = recordBattle(c.scene, c.fighter, c.axes, 4000, 7);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  EXPECT_EQ(rec.replay.scene, c.scene);
  EXPECT_GT(rec.replay.inputs.size(), 100u) << "the pilot should have moved and shot";
  EXPECT_EQ(rec.replay.checkpoints.size(), rec.replay.ticks / kReplayCheckpointTicks);
  const ReplayRunResult run = rerunReplay(rec.replay);
  ASSERT_TRUE(run.ran) << run.error;
  EXPECT_TRUE(run.mismatches.empty()) << "first at tick " << run.mismatches.front().tick;
  EXPECT_EQ(run.result, rec.replay.result);
  EXPECT_EQ(run.trophyChange, rec.replay.trophyChange);
  EXPECT_EQ(run.ticks, rec.replay.ticks);
  EXPECT_TRUE(run.matched);
}

INSTANTIATE_TEST_SUITE_P(Modes, RecordAndReplay,
                         testing::Values(ModeCase{"CrystorScene", u"tarko", false},
                                         ModeCase{"VarlaScene", u"varla", false},
                                         ModeCase{"SkarmBallBeachScene", u"quenna", false},
                                         ModeCase{"LastfallScene", u"nilo", true}),
                         [](const testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.scene); });

// The data folder keeps the newest replays only, and the newest is the one written last.
TEST(ReplayFolder, KeepsTheNewestAndFindsTheLast) {
  test::TempDir folder;
  Replay r;
  r.buildId = "x";
  r.scene = "CrystorScene";
  r.screenWidth = 1920;
  r.screenHeight = 1080;
  std::string last, error;
  for (uint32_t i = 1; i <= kKeptBattles + 3; ++i) {
    r.ticks = i;
    last = writeReplayFile(folder.path(), encodeReplay(r), kKeptBattles, error);
    ASSERT_FALSE(last.empty()) << error;
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) files += entry.is_regular_file();
  EXPECT_EQ(files, kKeptBattles);
  EXPECT_EQ(newestReplayFile(folder.path()), last);
  Replay back;
  ASSERT_TRUE(readReplayFile(last, back, error)) << error;
  EXPECT_EQ(back.ticks, kKeptBattles + 3);
  EXPECT_FALSE(readReplayFile(folder.path() + "/none.skrp", back, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// A replay changed in any way that matters no longer re-runs to what it claims.
TEST(ReplayTampering, AnyChangeThatMattersFailsTheReRun) {
  const Recording rec = recordBattle("CrystorScene", u"tarko", false, 4000, 11);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  ASSERT_GT(rec.replay.inputs.size(), 10u);
  struct Case {
    const char* what;
    void (*spoil)(Replay&);
  } cases[] = {
      {"one input moved",
       [](Replay& r) {
         ReplayInput& in = r.inputs[r.inputs.size() / 3];
         for (ReplayTouch& t : in.touches) t.x += 400 * kReplayPositionSteps;
         in.horizontal = in.horizontal > 0 ? -kReplayAxisSteps : kReplayAxisSteps;
       }},
      {"another outcome claimed",
       [](Replay& r) {
         r.result = r.result == ReplayResult::Won ? ReplayResult::Lost : ReplayResult::Won;
         r.trophyChange = r.result == ReplayResult::Won ? 10 : -6;
       }},
      {"another seed", [](Replay& r) { r.randomState[0] ^= 0x9e3779b97f4a7c15ull; }},
      {"a checkpoint edited", [](Replay& r) { r.checkpoints[r.checkpoints.size() / 2] ^= 1; }},
  };
  for (const Case& c : cases) {
    Replay r = rec.replay;
    c.spoil(r);
    const ReplayRunResult run = rerunReplay(r);
    EXPECT_TRUE(run.ran) << c.what << ": " << run.error;
    EXPECT_FALSE(run.matched) << c.what;
  }
  Replay otherBuild = rec.replay;
  otherBuild.buildId = "0.9+0000000000000000";
  const ReplayRunResult run = rerunReplay(otherBuild);
  EXPECT_FALSE(run.ran);
  EXPECT_NE(run.error.find("recorded on build 0.9"), std::string::npos) << run.error;
}

// `skarm verify` with the C library's math watched (libm_watch.cpp): a battle in each of two
// modes re-runs and matches, and not one call on its way reached a C library function whose
// last bit may differ between C libraries.
TEST(ReplayMath, NoCallOfABattleReachesTheCLibrarysInexactMath) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer must be the first library loaded, before any preloaded one";
#endif
  test::TempDir folder;
  for (const ModeCase& c : {ModeCase{"CrystorScene", u"tarko", false}, ModeCase{"VarlaScene", u"varla", true}}) {
    const Recording rec = recordBattle(c.scene, c.fighter, c.axes, 2500, 3);
    ASSERT_TRUE(rec.error.empty()) << rec.error;
    std::string error;
    const std::string path = writeReplayFile(folder.path(), encodeReplay(rec.replay), 0, error);
    ASSERT_FALSE(path.empty()) << error;
    const test::ProgramRun run = test::runProgram(
        "/usr/bin/env", {std::string("LD_PRELOAD=") + SKARM_LIBM_WATCH, SKARM_BINARY, "verify", path});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\"matched\":true"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("libm-call"), std::string::npos) << c.scene << ":\n" << run.err;
  }
}

#if defined(SKARM_TEST_WINDOW)
// Watched in the window at x4 (several engine steps to a tick of real time), the battle still
// plays exactly as recorded; the window closes by itself once it has ended.
TEST(ReplayWindow, WatchedAtFourTimesTheSpeedItPlaysAsRecorded) {
  test::TempDir folder;
  const Recording rec = recordBattle("CrystorScene", u"tarko", false, 240, 5);
  ASSERT_TRUE(rec.error.empty()) << rec.error;
  std::string error;
  const std::string path = writeReplayFile(folder.path(), encodeReplay(rec.replay), 0, error);
  ASSERT_FALSE(path.empty()) << error;
  const test::ProgramRun run = test::runProgram(
      "/usr/bin/env",
      {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", SKARM_BINARY, "replay", "--speed", "4", path}, 120);
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("match: left +0 after " + std::to_string(rec.replay.ticks) + " ticks"), std::string::npos)
      << run.out;
}

// "Watch the last battle" from the menu: the battle just played is watched in a window of its
// own and plays as recorded, then the game's window comes back on the menu and the game goes
// on. Before any battle there is nothing to watch, and the menu shows no such button.
TEST(ReplayWindow, TheMenuWatchesTheLastBattleThenGoesOn) {
  test::TempDir folder;
  struct Case {
    const char* what;
    const char* script;
    int exitCode;
    const char* said;
  } cases[] = {
      {"after a battle",
       "load-scene MenuScene\nframes 5\nload-scene CrystorScene\nframes 150\nload-scene MenuScene\nframes 5\n"
       "press WatchButton\nframes 5\nload-scene ShopScene\nframes 5\n",
       0, "match: left +0 after 15"},
      {"before any battle", "load-scene MenuScene\nframes 5\npress WatchButton\n", 1,
       "no active button named \"WatchButton\""},
  };
  for (const Case& c : cases) {
    const std::string script = folder.path() + "/script.txt";
    ASSERT_TRUE(test::writeFile(script, c.script));
    const test::ProgramRun run = test::runProgram("/usr/bin/env",
                                                  {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", SKARM_BINARY,
                                                   "--data", folder.path() + "/" + std::to_string(c.exitCode), "--seed",
                                                   "5", "--server", "http://127.0.0.1:9", "--script", script},
                                                  120);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << c.what << "\n" << run.out << run.err;
    if (c.exitCode == 0) {
      EXPECT_NE(run.out.find("ShopScene"), std::string::npos) << "the game went on: " << run.out;
    }
  }
}
#endif

}  // namespace
}  // namespace skarm
