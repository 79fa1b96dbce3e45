/*
 * Checks scene changes and the random number generator. For scenes it registers builder functions,
 * loads one at once and another by request, and follows the result through object lookups and the
 * callbacks for changes and errors. For random numbers it compares two generators with the same
 * seed and probes the edges of their ranges.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace skarm {
namespace {

TEST(Scenes, LoadsAreDeferredAndKeepPersistentObjects) {
  Engine engine;
  std::vector<std::string> changes, errors;
  engine.setSceneChangedCallback([&](const std::string& n) { changes.push_back(n); });
  engine.setErrorSink([&](const std::string& e) { errors.push_back(e); });
  engine.registerScene("First", [](Engine& e) {
    e.createObject("stays");
    e.createObject("goes");
  });
  engine.registerScene("Second", [](Engine& e) { e.createObject("new"); });
  ASSERT_TRUE(engine.loadSceneNow("First"));
  // Marked while the first scene is active, so the object outlives the next load while its
  // neighbour does not.
  engine.dontDestroyOnLoad(*engine.find("stays"));

  // The request is carried out during the next step. Until then the old scene and its objects
  // remain usable.
  engine.loadScene("Second");
  EXPECT_EQ(engine.activeSceneName(), "First");  // not yet
  EXPECT_NE(engine.find("goes"), nullptr);
  engine.step();
  EXPECT_EQ(engine.activeSceneName(), "Second");
  EXPECT_NE(engine.find("stays"), nullptr);
  EXPECT_EQ(engine.find("goes"), nullptr);
  EXPECT_NE(engine.find("new"), nullptr);
  EXPECT_EQ(changes, (std::vector<std::string>{"First", "Second"}));

  // An unknown name leaves the current scene in place and reports one error containing that name.
  engine.loadScene("Nowhere");
  engine.step();
  EXPECT_EQ(engine.activeSceneName(), "Second");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Nowhere"), std::string::npos);
}

TEST(Random, RangesAndSeeds) {
  Random a(42), b(42);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    int v = a.range(0, 3);
    EXPECT_EQ(v, b.range(0, 3));
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 3);
    sawLow |= v == 0;
    sawHigh |= v == 2;
    float f = a.range(-1.0f, 1.0f);
    // The result is not needed, but b must draw as often as a or the integers compared in the next
    // round would no longer match.
    b.range(-1.0f, 1.0f);
    EXPECT_GE(f, -1.0f);
    EXPECT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty integer range returns its bound instead of failing.
  EXPECT_EQ(a.range(5, 5), 5);
  // Reversed bounds: the second one stays excluded.
  int lowest = 1, highest = -700;
  // The possible values are -699 to 1, 701 in all, so 20000 draws are enough to meet both ends,
  // and the fixed seed keeps the outcome repeatable.
  for (int i = 0; i < 20000; ++i) {
    int v = a.range(1, -700);
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_EQ(lowest, -699);
  EXPECT_EQ(highest, 1);
  for (int i = 0; i < 100; ++i) {
    int v = a.range(INT32_MAX, INT32_MIN);  // the widest reversed range stays in bounds
    EXPECT_GT(v, INT32_MIN);
  }
  EXPECT_EQ(a.range(2.0f, 2.0f), 2.0f);
}

}  // namespace
}  // namespace skarm
