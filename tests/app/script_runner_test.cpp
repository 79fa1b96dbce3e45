// The script runner in-process: what each command does to the engine, and how lines read.
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace skarm {
namespace {

// The engine outlives each run() call within a test, so the active scene, the press count, field
// texts and input state carry over from one script to the next.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.addSystem(std::make_unique<UiEventSystem>());
    engine.registerScene("First", [this](Engine& e) {
      Object& canvas = e.createObject("Canvas");
      canvas.addComponent<Canvas>();
      canvas.addComponent<RectTransform>();
      Object& go = e.createObject("Go", &canvas);
      auto& rt = go.addComponent<RectTransform>();
      // With anchors and pivot at zero, Go covers x 100 to 300 and y 100 to 200 in canvas units.
      // The touches at (150, 120) and (160, 130) in the touch test depend on this rect.
      rt.anchorMin = rt.anchorMax = {0, 0};
      rt.pivot = {0, 0};
      rt.sizeDelta = {200, 100};
      rt.anchoredPosition = {100, 100};
      go.addComponent<Image>();
      go.addComponent<Button>().addAction([this] { ++presses; });
      Object& hidden = e.createObject("Hidden", &canvas);
      // Raises the same counter as Go, so a press that wrongly reached this inactive button would
      // show up in presses.
      hidden.addComponent<Button>().addAction([this] { ++presses; });
      hidden.setActive(false);
      Object& field = e.createObject("Name", &canvas);
      field.addComponent<InputField>();
    });
    engine.registerScene("Second", [](Engine& e) { e.createObject("Marker"); });
    ASSERT_TRUE(engine.loadSceneNow("First"));
  }

  // Parses the script, then alternates beforeTick with an engine step until the runner stops
  // running. The status is checked before the step, so ticks ends up as the number of steps the
  // script needed, and zero means it finished at once. Running as the result means the script was
  // not done when maxTicks ran out.
  ScriptRunner::Status run(const std::string& text, int maxTicks = 1000) {
    std::string error;
    auto parsed = ScriptRunner::parse(text, "test.script", error);
    EXPECT_TRUE(parsed) << error;
    if (!parsed) return ScriptRunner::Status::Failed;
    // Kept in the fixture so that a test can read error() after run() has returned.
    runner = std::move(*parsed);
    // With no hook set the runner is left without one, which is the case the first screenshot
    // check needs.
    if (hook) runner->setScreenshotHook(hook);
    ticks = 0;
    for (; ticks <= maxTicks; ++ticks) {
      const auto status = runner->beforeTick(engine);
      if (status != ScriptRunner::Status::Running) return status;
      engine.step();
    }
    return ScriptRunner::Status::Running;
  }

  Engine engine;
  int presses = 0;
  int ticks = 0;
  std::optional<ScriptRunner> runner;
  std::function<bool(const std::string&)> hook;
};

TEST_F(ScriptTest, FramesAndUntilSceneTakeTicksOtherCommandsDoNot) {
  // The adjacent literals join, so the script ends with "frames 0" and "press Go". It also covers
  // a CRLF ending, a blank line and an indented comment. Three steps come from "frames 3"; "frames
  // 0" and the press add none.
  EXPECT_EQ(run("frames 3\r\n\n   # a comment\nfra"
                "mes 0\npress Go\n"),
            ScriptRunner::Status::Finished);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(presses, 1);

  // The load asked for takes effect at the end of the next tick.
  EXPECT_EQ(run("load-scene Second\nuntil-scene Second 1 # one tick is enough\n"), ScriptRunner::Status::Finished);
  // The first beforeTick asks for the load and starts waiting, the step makes Second active, and
  // the next beforeTick sees it: one tick.
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(engine.activeSceneName(), "Second");

  // Second is still active from the script before, so this wait uses up its four frames and fails
  // on the beforeTick after the fourth step.
  EXPECT_EQ(run("until-scene First 4\n"), ScriptRunner::Status::Failed);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(runner->error(),
            "test.script line 1: the scene First was not active within 4 frames (the active scene is Second)");

  // Waiting for a scene to be left, as for a reply that moves the game on.
  EXPECT_EQ(run("until-not-scene Second 3\n"), ScriptRunner::Status::Failed);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(runner->error(), "test.script line 1: the scene Second was still active after 3 frames");
  EXPECT_EQ(run("load-scene First\nuntil-not-scene Second 1\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(ticks, 1);
}

TEST_F(ScriptTest, PressFindsOnlyActiveButtons) {
  EXPECT_EQ(run("press Hidden\n"), ScriptRunner::Status::Failed);
  EXPECT_NE(runner->error().find("no active button named \"Hidden\""), std::string::npos);
  EXPECT_EQ(run("press Name\n"), ScriptRunner::Status::Failed);  // an input field is no button
  EXPECT_EQ(presses, 0);
}

TEST_F(ScriptTest, TypeSetsTheWholeRestOfTheLine) {
  // The spaces between the name and the text are dropped, but the two at the end are kept, and '#'
  // starts no comment here, unlike after until-scene above.
  EXPECT_EQ(run("type Name  Skarm #1  \n"), ScriptRunner::Status::Finished);
  InputField* field = engine.find("Name")->getComponent<InputField>();
  EXPECT_EQ(field->text(), u"Skarm #1  ");
  EXPECT_EQ(run("type Name Жора\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(field->text(), u"Жора");
  // A name with no text is valid and empties the field, whereas "type" without a name is refused
  // by the parser.
  EXPECT_EQ(run("type Name\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(field->text(), u"");
}

TEST_F(ScriptTest, TouchesReachTheInterfaceAndAxesHold) {
  // The frames between the touch commands give the event system a step for each of down, move and
  // up. The move stays inside Go, so the release still counts as one press.
  EXPECT_EQ(run("touch down 150 120\nframes 1\ntouch move 160 130\nframes 1\ntouch up\nframes 1\n"),
            ScriptRunner::Status::Finished);
  EXPECT_EQ(presses, 1);
  // The axis is set once and must still read -0.5 after two more steps.
  EXPECT_EQ(run("axis Horizontal -0.5\nframes 2\n"), ScriptRunner::Status::Finished);
  EXPECT_FLOAT_EQ(engine.input().getAxis("Horizontal"), -0.5f);
}

TEST_F(ScriptTest, ScreenshotsGoToTheWindowHook) {
  // The missing hook is a failure of the run, not of the parse: run() expects parsing to succeed.
  EXPECT_EQ(run("screenshot a.png\n"), ScriptRunner::Status::Failed);
  EXPECT_NE(runner->error().find("needs the window build"), std::string::npos);
  std::vector<std::string> saved;
  hook = [&](const std::string& path) {
    saved.push_back(path);
    return path != "bad.png";
  };
  EXPECT_EQ(run("screenshot a.png\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(run("screenshot bad.png\n"), ScriptRunner::Status::Failed);
  // bad.png is listed too, because the hook was called and its false result is what failed the
  // script.
  EXPECT_EQ(saved, (std::vector<std::string>{"a.png", "bad.png"}));
}

// A controller with a button action and a field that points at an input field.
class Door : public ComponentOf<Door> {
 public:
  static constexpr const char* kTypeName = "Door";
  Ref<Object> nameField;
  Ref<Object> notAField;
  int size = 0;
  int opened = 0;
  // These names are the ones type-field scripts refer to. opened is not visited, so the tests read
  // it through the live pointer.
  void visitFields(FieldVisitor& v) override {
    v.field("nameField", nameField);
    v.field("notAField", notAField);
    v.field("size", size);
  }
  void open() { ++opened; }
};

class ScriptActionTest : public ScriptTest {
 protected:
  void SetUp() override {
    // The action and the Doors scene are registered before the base SetUp, which loads First. Each
    // test therefore starts in a scene without a Door and has to load Doors itself.
    registry.add<Door>().action("open", &Door::open);
    engine.registerScene("Doors", [this](Engine& e) {
      // Off is created before On, so a lookup that ignored activity would meet the wrong Door
      // first.
      Object& off = e.createObject("Off");
      off.addComponent<Door>();
      off.setActive(false);
      Object& on = e.createObject("On");
      Door& door = on.addComponent<Door>();
      Object& field = e.createObject("Field");
      field.addComponent<InputField>();
      door.nameField = &field;
      door.notAField = &off;
      // Points into the scene, so it is valid only while that load of Doors lasts; loading Doors
      // again sets it anew.
      live = &door;
    });
    ScriptTest::SetUp();
  }
  // Calls beforeTick once and never steps the engine, so it suits scripts whose commands take no
  // ticks. The registry is set on each new runner, since the move replaces the previous one.
  ScriptRunner::Status runWithRegistry(const std::string& text) {
    std::string error;
    auto parsed = ScriptRunner::parse(text, "test.script", error);
    EXPECT_TRUE(parsed) << error;
    if (!parsed) return ScriptRunner::Status::Failed;
    runner = std::move(*parsed);
    runner->setRegistry(&registry);
    return runner->beforeTick(engine);
  }
  ComponentRegistry registry;
  Door* live = nullptr;
};

TEST_F(ScriptActionTest, ActionRunsOnTheFirstActiveComponentOfTheType) {
  EXPECT_EQ(runWithRegistry("action Door.open\n"), ScriptRunner::Status::Failed);
  EXPECT_EQ(runner->error(), "test.script line 1: action Door.open: no active Door in the scene First");
  ASSERT_TRUE(engine.loadSceneNow("Doors"));
  // Both actions run within the single beforeTick, which brings opened to 2 on the active Door.
  EXPECT_EQ(runWithRegistry("action Door.open\naction Door.open\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(live->opened, 2);
  EXPECT_EQ(engine.find("Off"), nullptr);

  struct Case {
    const char* script;
    const char* error;
  };
  // The two failures are told apart: Door is registered but lacks the action, while Gate is no
  // registered type at all.
  for (const Case& c : {
           Case{"action Door.close\n", "test.script line 1: action Door.close: Door has no action \"close\""},
           Case{"action Gate.open\n", "test.script line 1: action Gate.open: there is no component type Gate"},
       }) {
    EXPECT_EQ(runWithRegistry(c.script), ScriptRunner::Status::Failed) << c.script;
    EXPECT_EQ(runner->error(), c.error);
  }
}

TEST_F(ScriptActionTest, TypeFieldTypesIntoTheInputFieldTheFieldPointsAt) {
  ASSERT_TRUE(engine.loadSceneNow("Doors"));
  EXPECT_EQ(runWithRegistry("type-field Door.nameField Skarm #1\n"), ScriptRunner::Status::Finished);
  EXPECT_EQ(engine.find("Field")->getComponent<InputField>()->text(), u"Skarm #1");

  struct Case {
    const char* script;
    const char* error;
  };
  // One case for each way the target can be wrong: an unknown field, an int, a reference to Off,
  // which has no InputField, and a type with no active component. For Gate the message names the
  // scene, not an unknown type as with action.
  for (const Case& c : {
           Case{"type-field Door.colour red\n",
                "test.script line 1: type-field Door.colour: Door has no field \"colour\""},
           Case{"type-field Door.size 3\n",
                "test.script line 1: type-field Door.size: the field is no reference to an input field"},
           Case{"type-field Door.notAField x\n",
                "test.script line 1: type-field Door.notAField: the field does not point at an input field"},
           Case{"type-field Gate.name x\n",
                "test.script line 1: type-field Gate.name: no active Gate in the scene Doors"},
       }) {
    EXPECT_EQ(runWithRegistry(c.script), ScriptRunner::Status::Failed) << c.script;
    EXPECT_EQ(runner->error(), c.error);
  }
}

TEST(ScriptParse, LinesThatAreNoCommandsAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c : {
           Case{"frames 1\nuntil-scene Menu\n", "s line 2: expected \"until-scene NAME MAXFRAMES\""},
           Case{"frames -1\n", "s line 1: frames needs a whole number of frames, not \"-1\""},
           Case{"frames 99999999999\n", "s line 1: frames needs a whole number"},
           Case{"axis Horizontal fast\n", "s line 1: axis needs a number, not \"fast\""},
           Case{"touch sideways 1 2\n", "s line 1: touch must be followed by down, move or up"},
           Case{"touch down 1 nan\n", "s line 1: touch needs two numbers"},
           Case{"touch up now\n", "s line 1: expected \"touch up\""},
           Case{"press\n", "s line 1: expected \"press NAME\""},
           Case{"type\n", "s line 1: expected \"type NAME TEXT\""},
           Case{"\n\n  Frames 2\n", "s line 3: unknown command \"Frames\""},
           Case{"action Door\n", "s line 1: action needs Type.name, not \"Door\""},
           Case{"type-field .name x\n", "s line 1: type-field needs Type.name, not \".name\""},
           Case{"action\n", "s line 1: expected \"action Type.name\""},
       }) {
    std::string error;
    EXPECT_FALSE(ScriptRunner::parse(c.text, "s", error)) << c.text;
    // Compares just the beginning, so a case may leave out the end of a longer message.
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
  }
  std::string error;
  // An empty script is valid, while a file that cannot be read is an error that names its path.
  EXPECT_TRUE(ScriptRunner::parse("", "s", error));
  EXPECT_FALSE(ScriptRunner::load("/nonexistent/script.txt", error));
  EXPECT_NE(error.find("cannot read the script /nonexistent/script.txt"), std::string::npos);
}

}  // namespace
}  // namespace skarm
