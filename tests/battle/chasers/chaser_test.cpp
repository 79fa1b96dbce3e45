/*
 * Drives the three chaser classes frame by frame and checks their target, heading, height, "Move"
 * flag and console lines. The stored id is read in the first frame, when the chaser starts, so a
 * test calls choose before that frame. In a frame the target in range comes first and is chased;
 * otherwise a reference in range makes the chaser run away from the target, and with nothing in
 * range it stands still. Console output is collected through the log sink and emptied before each
 * frame.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/ai_bot.h"
#include "battle/ai_nilo.h"
#include "battle/ai_zuda.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/anim/animation_system.h"
#include "platform/engine/engine.h"
#include "platform/store/pref_store.h"
#include "platform/store/store_system.h"
#include "tests/support/temp_dir.h"

namespace skarm {
namespace {

constexpr float kPlateau = Chaser::kPlateauHeight;

enum class Kind { Bot, Zuda, Nilo };
const char* nameOf(Kind k) { return k == Kind::Bot ? "AIBot" : k == Kind::Zuda ? "AIZuda" : "AINilo"; }

// A chaser on the plateau at the origin with range 10, a target, two reference objects and the
// thirteen models, as a battle scene holds them.
class Chasers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store = PrefStore::open(folder.file("store.db"), error);
    ASSERT_TRUE(store) << error;
    engine.addSystem(std::make_unique<StoreSystem>(*store));
    engine.addSystem(std::make_unique<AnimationSystem>());
    engine.setLogSink([this](const std::string& line) { logs.push_back(line); });
  }

  // The models are parked far off at (500, 500), well beyond the range of 10. Start has not run
  // when this returns, so a test can still change references or speeds before the first frame.
  Chaser& build(Kind kind, Vec3 target, Vec3 ref1, Vec3 ref2) {
    Object& models = engine.createObject("Models");
    models.transform().setPosition({500, kPlateau, 500});
    for (const char* id : {"varla", "tikk", "tarko", "zuda", "pimi", "quenna", "ravik", "kazobrown", "tikkvirus",
                           "nilo", "ozzi", "nebb", "gorv"})
      models.createChild(id);
    Object& editorTarget = engine.createObject("Target");
    editorTarget.transform().setPosition(target);
    Object& bot1 = engine.createObject("bot1");
    bot1.transform().setPosition(ref1);
    Object& bot2 = engine.createObject("bot2");
    bot2.transform().setPosition(ref2);
    Object& body = engine.createObject("Chaser");
    body.transform().setPosition({0, kPlateau, 0});
    ChaserSetup setup;
    setup.target = &editorTarget;
    setup.bot1 = &bot1;
    setup.bot2 = &bot2;
    setup.models = &models;
    setup.dist = 10;
    setup.speedRotation = 3;
    setup.speedMove = 6;
    switch (kind) {
      case Kind::Bot: return addChaser<AIBot>(body, setup);
      case Kind::Zuda: return addChaser<AIZuda>(body, setup);
      case Kind::Nilo: return addChaser<AINilo>(body, setup);
    }
    // Not reached for the three kinds; it gives the function a return value on the path behind the
    // switch.
    return addChaser<AIBot>(body, setup);
  }
  void choose(std::u16string_view id) { StoredPrefs(*store).setString(keys::SkarmerBattle, id); }
  // Clears the log first, so the result holds the lines of this one frame, including the stored id
  // if the chaser starts in it.
  std::vector<std::string> frame() {
    logs.clear();
    engine.step();
    return logs;
  }

  // Members are destroyed in reverse order, so the engine goes before the store it was given, and
  // the folder with the store's file goes last.
  test::TempDir folder;
  std::unique_ptr<PrefStore> store;
  Engine engine;
  std::vector<std::string> logs;
};

TEST_F(Chasers, StartTakesTheChosenModelAsTargetOnlyOnAnExactMatch) {
  struct Case {
    // A different case, a trailing space, an empty id and an unknown name must all leave the
    // editor's target in place.
    std::u16string stored;
    std::string expectedTarget;
  } cases[] = {{u"tarko", "tarko"},   {u"gorv", "gorv"}, {u"Tarko", "Target"},
               {u"tarko ", "Target"}, {u"", "Target"},   {u"Tuvo", "Target"}};
  for (Kind kind : {Kind::Bot, Kind::Zuda, Kind::Nilo})
    for (const auto& c : cases) {
      // Each case builds its objects in a newly loaded empty scene, while the engine, its systems
      // and the store carry on.
      engine.registerScene("Battle", [](Engine&) {});
      engine.loadSceneNow("Battle");
      choose(c.stored);
      Chaser& chaser = build(kind, {50, kPlateau, 0}, {60, kPlateau, 0}, {70, kPlateau, 0});
      const auto lines = frame();
      ASSERT_FALSE(lines.empty());
      // The id is narrowed character by character, which works because the ids used here are plain
      // ASCII. An empty id still produces a line, an empty one.
      EXPECT_EQ(lines.front(), std::string(c.stored.begin(), c.stored.end())) << "the id goes to the console";
      ASSERT_TRUE(chaser.player);
      EXPECT_EQ(chaser.player->name(), c.expectedTarget) << nameOf(kind);
      EXPECT_EQ(chaser.ch_animator.get(), chaser.object().getComponent<Animator>());
    }
}

TEST_F(Chasers, AChosenModelTheSceneLeftEmptyKeepsTheEditorsTarget) {
  choose(u"nebb");
  // The slot is emptied after the chaser is built but before its first frame, so Start finds the
  // id known and its model absent.
  Chaser& chaser = build(Kind::Bot, {5, kPlateau, 0}, {60, kPlateau, 0}, {70, kPlateau, 0});
  *chaser.modelFor(u"nebb") = nullptr;
  frame();
  ASSERT_TRUE(chaser.player);
  EXPECT_EQ(chaser.player->name(), "Target");
}

// One frame of each case for each class: which way the chaser heads, what it writes, "Move".
TEST_F(Chasers, TheFirstCaseInRangeDecidesTheFrame) {
  enum Case { Chase, Reference1, Reference2, Idle };
  struct Setup {
    const char* what;
    // The range test is strict: a distance of exactly 10 is out, while 9.99 is in. In the last
    // setup the target hangs 10 straight above, so ignoring height would put it at distance 0 and
    // wrongly give Chase.
    Vec3 target, ref1, ref2;
    Case expected;
  } setups[] = {
      {"target in range, references nearer", {-8, kPlateau, 0}, {1, kPlateau, 0}, {2, kPlateau, 0}, Chase},
      {"target out, both references in", {-20, kPlateau, 0}, {0, kPlateau, 5}, {0, kPlateau, 3}, Reference1},
      {"target exactly at the range", {-10, kPlateau, 0}, {0, kPlateau, 9.99f}, {0, kPlateau, 3}, Reference1},
      {"only the second reference in", {-20, kPlateau, 0}, {0, kPlateau, 10}, {0, kPlateau, -9}, Reference2},
      {"nothing in range", {-20, kPlateau, 0}, {10, kPlateau, 0}, {0, kPlateau, 10}, Idle},
      {"range measured in 3D", {0, kPlateau + 10, 0}, {0, kPlateau, 0.5f}, {0, kPlateau, 3}, Reference1},
  };
  for (Kind kind : {Kind::Bot, Kind::Zuda, Kind::Nilo})
    for (const auto& s : setups) {
      engine.registerScene("Battle", [](Engine&) {});
      engine.loadSceneNow("Battle");
      Chaser& chaser = build(kind, s.target, s.ref1, s.ref2);
      auto lines = frame();
      lines.erase(lines.begin());  // the stored id
      const std::string label = std::string(nameOf(kind)) + ": " + s.what;
      const Transform& body = chaser.object().transform();
      const Vec3 at = body.position();
      EXPECT_EQ(chaser.ch_animator->getBool("Move"), s.expected != Idle) << label;
      EXPECT_EQ(body.localPosition().y, kPlateau) << label;
      // The turn toward the aim goes at speedRotation (3 per second of a 1/60 s frame).
      const Vec3 dirToTarget = glm::normalize(Vec3(s.target.x, 0, s.target.z));
      // Height added to the chaser's position when the first reference is in range: up for AIBot,
      // down for the other two. The second reference adds 20 for all three.
      const float h1 = kind == Kind::Bot ? 10.0f : -20.0f;
      std::vector<std::string> expectedLines;
      Vec3 dir{0, 0, 0};
      switch (s.expected) {
        case Chase: dir = s.target - Vec3(0, kPlateau, 0); break;
        case Reference1:
          // Running away means looking from the target to the raised or lowered point. With the
          // target at x = -20, AIBot gets (20, 10, 0): away from the target and tilted upward.
          dir = Vec3(0, kPlateau + h1, 0) - s.target;
          if (kind == Kind::Bot) expectedLines.push_back("(0.00, 1124.68, 0.00)");
          break;
        case Reference2:
          dir = Vec3(0, kPlateau + 20, 0) - s.target;
          expectedLines.push_back("(0.00, 1134.68, 0.00)");
          break;
        case Idle: break;
      }
      EXPECT_EQ(lines, expectedLines) << label;
      if (s.expected == Idle) {
        EXPECT_EQ(at, Vec3(0, kPlateau, 0)) << label;
        continue;
      }
      // The fraction is 3 / 60 = 0.05 of the full turn, and the step is 6 / 60 = 0.1 along the new
      // forward direction. For the target at x = -8 the full turn is 90 degrees, so the frame
      // turns 4.5 degrees and x becomes about -0.0078.
      const Quat turned = slerp(identityRotation(), lookRotation(dir), 3.0f / 60.0f);
      const Vec3 step = turned * axis::Forward * (6.0f / 60.0f);
      EXPECT_NEAR(at.x, step.x, 1e-5f) << label;
      EXPECT_NEAR(at.z, step.z, 1e-5f) << label;
      EXPECT_NEAR(angleBetween(body.forward(), turned * axis::Forward), 0, 0.01f) << label;
      // For the target straight above, the horizontal direction has length zero and normalizing it
      // gives no usable number. The run-away check is therefore limited to targets at plateau
      // height.
      const float towardTarget = glm::dot(Vec3(at.x, 0, at.z), dirToTarget);
      if (s.expected == Chase) {
        EXPECT_GT(towardTarget, 0) << label;
      } else if (s.target.y == kPlateau) {
        EXPECT_LT(towardTarget, 0) << label << ": runs away";
      }
    }
}

TEST_F(Chasers, HeightIsExactlyThePlateausAfterEveryMoveWhateverTheTilt) {
  for (Kind kind : {Kind::Bot, Kind::Zuda}) {
    engine.registerScene("Battle", [](Engine&) {});
    engine.loadSceneNow("Battle");
    // The references lie ahead, so it keeps fleeing for all the frames.
    Chaser& chaser = build(kind, {-20, kPlateau, 0}, {8, kPlateau, 0}, {8, kPlateau, 0});
    chaser.speedRotation = 60;  // turn fully each frame: the steepest tilt
    Vec3 last = chaser.object().transform().position();
    // 120 steps of at most 0.1 cover less than 12 units, so the reference at x = 8 stays within
    // the range of 10 throughout.
    for (int i = 0; i < 120; ++i) {
      frame();
      const Vec3 at = chaser.object().transform().position();
      ASSERT_EQ(chaser.object().transform().localPosition().y, kPlateau) << nameOf(kind) << " frame " << i;
      // The tilt only shortens the horizontal step.
      const float flat = glm::length(Vec3(at.x - last.x, 0, at.z - last.z));
      // The first frame is the steepest: AIZuda drops 20 over 20, a tilt of 45 degrees, which
      // leaves about 0.071 of the 0.1 step.
      EXPECT_LT(flat, 6.0f / 60.0f) << nameOf(kind);
      EXPECT_GT(flat, 0.0f) << nameOf(kind);
      last = at;
    }
  }
}

TEST_F(Chasers, ZudaAndNiloRunTheSameRace) {
  std::vector<std::vector<Vec3>> paths;
  std::vector<std::vector<std::string>> consoles;
  for (Kind kind : {Kind::Zuda, Kind::Nilo}) {
    engine.registerScene("Battle", [](Engine&) {});
    engine.loadSceneNow("Battle");
    Chaser& chaser = build(kind, {-12, kPlateau, 4}, {3, kPlateau, -4}, {-9, kPlateau, 2});
    paths.emplace_back();
    consoles.emplace_back();
    for (int i = 0; i < 300; ++i) {
      for (auto& line : frame()) consoles.back().push_back(line);
      paths.back().push_back(chaser.object().transform().position());
    }
  }
  // Positions are compared exactly, without a tolerance, so even a rounding difference between the
  // two classes would fail.
  EXPECT_EQ(paths[0], paths[1]);
  EXPECT_EQ(consoles[0], consoles[1]);
}

TEST_F(Chasers, MissingObjectsLeaveItStandingInsteadOfFailing) {
  Chaser& chaser = build(Kind::Bot, {-20, kPlateau, 0}, {0, kPlateau, 3}, {0, kPlateau, 4});
  chaser.bot1 = nullptr;  // the second reference takes over
  frame();
  EXPECT_TRUE(chaser.ch_animator->getBool("Move"));
  // Cleared after the first frame, because Start sets player. The second reference is still in
  // range, yet without a target there is nothing to run from.
  chaser.player = nullptr;
  const Vec3 before = chaser.object().transform().position();
  frame();
  EXPECT_FALSE(chaser.ch_animator->getBool("Move"));
  EXPECT_EQ(chaser.object().transform().position(), before);
}

TEST(ChaserConsole, VectorsReadWithTwoDecimals) {
  // As a float, 1114.675 is stored slightly above that value, so it rounds up to 1114.68. In the
  // next line, -0.001 must round to 0.00 without keeping its minus sign.
  EXPECT_EQ(vectorText({1, -2.5f, 1114.675f}), "(1.00, -2.50, 1114.68)");
  EXPECT_EQ(vectorText({-0.001f, 0, 12345.678f}), "(0.00, 0.00, 12345.68)");
}

}  // namespace
}  // namespace skarm
