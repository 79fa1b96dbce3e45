/*
 * Checks when coroutines owned by a component start, resume and end. Stepper offers routines that
 * write to its log around each kind of wait, and the tests step the engine and compare the log or
 * the frame of resumption. Other tests end the owner by destruction, deactivation or a scene
 * change and check that nothing after the wait runs. The fixture collects engine errors for the
 * case where a start is refused.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace skarm {
namespace {

// Lives as a local inside a coroutine and reports when that coroutine's frame is destroyed,
// whether it finished or was cut off. The log must outlive it.
struct Tracker {
  std::vector<std::string>* log;
  ~Tracker() { log->push_back("locals freed"); }
};

class Stepper : public ComponentOf<Stepper> {
 public:
  static constexpr const char* kTypeName = "Stepper";
  std::vector<std::string> log;
  uint64_t resumedAtFrame = 0;

  Routine waitOneSecond() {
    // Declared before the wait so that it is alive while the routine is suspended.
    Tracker t{&log};
    log.push_back("before");
    co_await waitSeconds(1.0f);
    resumedAtFrame = engine().frameCount();
    log.push_back("after");
  }
  Routine twoFrames() {
    log.push_back("f0");
    co_await nextFrame();
    log.push_back("f1");
    co_await nextFrame();
    log.push_back("f2");
  }
  bool ready = false;
  Routine untilReady() {
    log.push_back("waiting");
    // The condition reads a member through this, which holds as long as the routine does not
    // outlast its component.
    co_await waitUntil([this] { return ready; });
    resumedAtFrame = engine().frameCount();
    log.push_back("ready");
  }
  Routine chain() {
    co_await nextFrame();
    // The new routine runs up to its first wait inside this call, so f0 is logged before chained.
    startRoutine(twoFrames());  // a routine may start another on its owner
    log.push_back("chained");
  }
};

class Routines : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink(nullptr);
    engine.setErrorSink([this](const std::string& e) { errors.push_back(e); });
    stepper = &engine.createObject("o").addComponent<Stepper>();
  }
  Engine engine;
  Stepper* stepper;
  std::vector<std::string> errors;
};

TEST_F(Routines, RunAtOnceUpToTheFirstWaitThenResumeOnTime) {
  stepper->startRoutine(stepper->waitOneSecond());
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"before"}));
  // With 60 frames to the second, one second has not passed until these are done, and the routine
  // resumes in frame 60.
  for (int i = 0; i < 60; ++i) engine.step();  // frames 0 to 59
  EXPECT_EQ(stepper->log.size(), 1u);
  engine.step();
  EXPECT_EQ(stepper->resumedAtFrame, 60u);
  // The local is freed when the routine runs off its end, right after its last entry.
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"before", "after", "locals freed"}));
  EXPECT_EQ(stepper->runningRoutines(), 0u);
}

TEST_F(Routines, NextFrameAndChains) {
  stepper->startRoutine(stepper->chain());
  engine.step();
  // The inner routine began in this frame, and its own wait for the next frame must not be
  // satisfied by the same one.
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"f0", "chained"}));
  engine.step();
  engine.step();
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"f0", "chained", "f1", "f2"}));
}

TEST_F(Routines, WaitUntilChecksOnLaterFramesOnly) {
  stepper->ready = true;  // holding already does not resume inside the starting call
  stepper->startRoutine(stepper->untilReady());
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"waiting"}));
  engine.step();
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"waiting", "ready"}));

  stepper->log.clear();
  stepper->ready = false;
  stepper->startRoutine(stepper->untilReady());
  for (int i = 0; i < 5; ++i) engine.step();
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"waiting"}));
  stepper->ready = true;
  // The count read between steps is the number of the frame about to run, so the routine must
  // resume in the very next step.
  const uint64_t frame = engine.frameCount();
  engine.step();
  EXPECT_EQ(stepper->resumedAtFrame, frame);
  EXPECT_EQ(stepper->log, (std::vector<std::string>{"waiting", "ready"}));
  EXPECT_EQ(stepper->runningRoutines(), 0u);
}

TEST_F(Routines, DieWithTheirOwner) {
  const struct {
    const char* how;
    void (*end)(Engine&, Stepper&);
  } cases[] = {
      {"destroy", [](Engine& e, Stepper& s) { e.destroy(s.object()); }},
      {"deactivate", [](Engine&, Stepper& s) { s.object().setActive(false); }},
  };
  for (const auto& c : cases) {
    Stepper& s = engine.createObject(c.how).addComponent<Stepper>();
    s.startRoutine(s.waitOneSecond());
    // The log belongs to the component and disappears with it, so this pointer may be read in the
    // deactivate case but not after a destroy.
    std::vector<std::string>* log = &s.log;
    engine.step();
    c.end(engine, s);
    if (std::string(c.how) == "deactivate") {
      // 70 frames are more than the one second waited for. Had the routine merely been paused, it
      // would resume once the object is active again.
      for (int i = 0; i < 70; ++i) engine.step();
      s.object().setActive(true);
      engine.step();
      EXPECT_EQ(*log, (std::vector<std::string>{"before", "locals freed"})) << c.how;
    } else {
      engine.step();  // the frame is freed with the object; nothing after the wait ran
    }
  }
}

// Counts through a pointer to the test's own variable, because the component no longer exists when
// the result is checked.
struct Counter : ComponentOf<Counter> {
  static constexpr const char* kTypeName = "Counter";
  int* resumed = nullptr;
  Routine run() {
    co_await waitSeconds(0.1f);
    ++*resumed;
  }
};

TEST_F(Routines, SceneLoadEndsThem) {
  engine.registerScene("A", [](Engine& e) { e.createObject("x").addComponent<Stepper>(); });
  engine.registerScene("B", [](Engine&) {});
  engine.loadSceneNow("A");
  Stepper* s = engine.roots().front()->getComponent<Stepper>();
  int resumed = 0;
  auto& counter = s->object().addComponent<Counter>();
  counter.resumed = &resumed;
  counter.startRoutine(counter.run());
  engine.loadScene("B");
  engine.step();
  // The wait of 0.1 seconds is about 6 frames, so a routine that survived the scene change would
  // have resumed by now.
  for (int i = 0; i < 20; ++i) engine.step();
  EXPECT_EQ(resumed, 0);
  EXPECT_EQ(engine.activeSceneName(), "B");
}

TEST_F(Routines, CannotStartOnAnInactiveObject) {
  stepper->object().setActive(false);
  stepper->startRoutine(stepper->twoFrames());
  // Calling twoFrames creates the coroutine without running its body. The refused start leaves it
  // that way and reports one error.
  EXPECT_TRUE(stepper->log.empty());
  EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace skarm
