// The scene-file loader: what a file builds, and how a file with a fault is refused.
#include "platform/scene_file/scene_file.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/engine/component_registry.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_components.h"
#include "platform/engine/fields.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_components.h"

namespace skarm {
namespace {

// A controller with one field of each kind a scene sets, and a button action.
class Door : public ComponentOf<Door> {
 public:
  // The name a scene file writes, both for the component and before the dot in an action such as
  // Door.open.
  static constexpr const char* kTypeName = "Door";
  Ref<Object> panel;
  // A typed reference: the file gives the path of an object, and the loader looks up the Text on
  // it. A path to an object without one is refused, as the ReferenceToTheWrongKind row shows.
  Ref<Text> label;
  std::vector<Ref<Object>> hinges;
  std::vector<std::u16string> words;
  std::vector<Sprite> pictures;
  uint32_t mask = 0;
  // Counts the runs of the action. It is not listed in visitFields, so a file cannot set it.
  int opened = 0;
  // The strings here are the keys a file may write under Door; any other key is refused as an
  // unknown field. A new member has to be listed here before a scene can set it.
  void visitFields(FieldVisitor& v) override {
    v.field("panel", panel);
    v.field("label", label);
    v.field("hinges", hinges);
    v.field("words", words);
    v.field("pictures", pictures);
    v.field("mask", mask);
  }
  void open() { ++opened; }
};

class SceneFileTest : public ::testing::Test {
 protected:
  // Fills the registry before any file is loaded, since component, action and picture names are
  // looked up in it. Door is the one type the tests add, with its method open reachable as
  // Door.open.
  SceneFileTest() {
    registerEngineComponents(registry);
    registerUiComponents(registry);
    registry.add<Door>().action("open", &Door::open);
    registry.setPictures([](std::string_view name) -> std::optional<Sprite> {
      // The one picture that exists. Its size comes from here when a file gives just the name;
      // every other name yields nothing and is refused as an unknown picture.
      if (name == "gem") return Sprite{"gem", {64, 48}};
      return std::nullopt;
    });
  }
  // Loads text as though it were a file called test.yaml, the name that error messages begin with.
  // The objects made are found through `made`, and the reason for a refusal is left in `error`.
  bool load(const std::string& text) {
    error.clear();
    return loadSceneFile(engine, registry, "test.yaml", text, error, &made, includer, tables);
  }
  // The files a test file may include, parsed at their first include as the game does.
  const ParsedSceneFile* included(std::string_view name, std::string& why) {
    auto kept = parsed.find(std::string(name));
    if (kept != parsed.end()) return kept->second.get();
    auto text = pieces.find(std::string(name));
    if (text == pieces.end()) {
      // The loader puts the place of the include in front of this reason: "test.yaml:2: no scene
      // file nowhere.yaml".
      why = "no scene file " + std::string(name);
      return nullptr;
    }
    auto file = ParsedSceneFile::parse(name, text->second, why);
    if (!file) return nullptr;
    // The map owns the file through a pointer, so the address handed out stays good when later
    // includes add entries.
    return parsed.emplace(std::string(name), std::move(file)).first->second.get();
  }
  // Skips objects already destroyed but still listed among the roots, so a refused file that
  // cleaned up after itself counts as 0.
  size_t liveRoots() const {
    size_t n = 0;
    for (Object* r : engine.roots())
      if (!r->isDestroyed()) ++n;
    return n;
  }

  // The files that an include can name. button.yaml, two.yaml and nested.yaml are sound; the
  // others each hold a fault, or a circle, for the table of bad files. Their line numbers appear
  // in the expected messages, so adding a line to a faulty one changes those.
  std::map<std::string, std::string> pieces{
      // One object: an include may set anything of it.
      {"button.yaml", R"(objects:
  - name: Button
    components:
      - Image: {sprite: gem}
      - Button
      - Door: {label: /Button/Label}
    children:
      - name: Label
        components:
          - Text: {text: Go}
)"},
      {"two.yaml", "objects:\n  - name: First\n  - name: Second\n"},
      {"nested.yaml", "objects:\n  - name: Frame\n    children:\n      - include: button.yaml\n"},
      {"loop_a.yaml", "objects:\n  - include: loop_b.yaml\n"},
      {"loop_b.yaml", "objects:\n  - name: B\n    children:\n      - include: loop_a.yaml\n"},
      {"broken.yaml", "objects:\n  - name: A\n    components:\n      - Cavnas\n"},
      {"lost.yaml", "objects:\n  - name: A\n    components:\n      - Door: {panel: /Canvas}\n"},
      {"templates.yaml", "templates:\n  - name: T\n"},
      {"not_yaml.yaml", "objects: [\n"},
  };
  std::map<std::string, std::unique_ptr<const ParsedSceneFile>> parsed;
  // The loader knows files and tables just through these two callbacks. Both capture this fixture,
  // whose maps are declared above them and are therefore ready first.
  SceneFileIncluder includer = [this](std::string_view name, std::string& why) { return included(name, why); };
  // Two rows, told apart by "key". Bob's empty "lock" and "slot" stand for "no": an onlyIf on the
  // first leaves the object out, and a stamped field named by the second sets nothing.
  std::vector<SceneFileRow> doors{{{"key", "A"}, {"name", "Ann"}, {"lock", "yes"}, {"slot", "panel"}},
                                  {{"key", "B"}, {"name", "Bob"}, {"lock", ""}, {"slot", ""}}};
  // Null for any other name, which the loader reports as an unknown table.
  SceneFileTables tables = [this](std::string_view name) { return name == "doors" ? &doors : nullptr; };

  // Members are destroyed in reverse order, so the engine and its objects go before the registry
  // and the parsed files they were built from.
  ComponentRegistry registry;
  Engine engine;
  SceneFileObjects made;
  std::string error;
};

// One file with a sample of each form the loader reads: layers by name and by number, a picture
// with and without its own size, a mask in hexadecimal, an action with and without a target. The
// button and its target /Door stand in the wrong order on purpose useful to the test: references
// must be resolved after all objects exist.
constexpr const char* kGoodFile = R"(# a comment
objects:
  - name: Canvas
    layer: UI
    components:
      - Canvas
      - RectTransform: {anchorMin: [0, 0], anchorMax: [1, 1]}
    children:
      - name: Panel
        layer: 5
        active: false
        position: [1, 2, 3]
        scale: [2, 2, 2]
        components:
          - Image: {sprite: gem, color: [1, 0, 0, 0.5]}
        children:
          - name: Label
            components:
              - Text: {text: "Привет", fontSize: 30, alignment: UpperLeft}
      - name: Open
        tag: Respawn
        components:
          - Button: {onClick: [Door.open, {action: Door.open, target: /Door}]}
  - name: Door
    components:
      - Door:
          panel: /Canvas/Panel
          label: /Canvas/Panel/Label
          hinges: [/Canvas, /Door]
          words: [a, b]
          pictures: [gem, {picture: gem, size: [10, 20]}]
          mask: 0xFF
      - Camera: {clearFlags: DepthOnly, cullingMask: 3}
templates:
  - name: Spark
    components:
      - MeshRenderer: {shape: Sphere}
)";

TEST_F(SceneFileTest, BuildsTheTreeWithFieldsReferencesAndActions) {
  ASSERT_TRUE(load(kGoodFile)) << error;
  // Paths start at the scene root and follow the object names, whether or not an object is active.
  Object* panel = made.find("/Canvas/Panel");
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->layer(), 5);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(panel->transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(panel->transform().localScale(), Vec3(2, 2, 2));
  Image* image = panel->getComponent<Image>();
  ASSERT_NE(image, nullptr);
  // The file gives the name alone; 64 by 48 comes from the fixture's picture lookup.
  EXPECT_EQ(image->sprite, (Sprite{"gem", {64, 48}}));
  EXPECT_EQ(image->color, Color(1, 0, 0, 0.5f));
  Text* label = made.find("/Canvas/Panel/Label")->getComponent<Text>();
  EXPECT_EQ(label->text, u"Привет");
  EXPECT_EQ(label->alignment, TextAnchor::UpperLeft);
  EXPECT_EQ(made.find("/Canvas")->getComponent<RectTransform>()->anchorMax, Vec2(1, 1));

  Door* door = made.find("/Door")->getComponent<Door>();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->panel.get(), panel);
  EXPECT_EQ(door->label.get(), label);
  ASSERT_EQ(door->hinges.size(), 2u);
  // A path may lead back to the object that holds the reference.
  EXPECT_EQ(door->hinges[1].get(), &door->object());
  EXPECT_EQ(door->words, (std::vector<std::u16string>{u"a", u"b"}));
  ASSERT_EQ(door->pictures.size(), 2u);
  // A size written in the file wins over the lookup's 64 by 48.
  EXPECT_EQ(door->pictures[1], (Sprite{"gem", {10, 20}}));
  EXPECT_EQ(door->mask, 0xFFu);
  Camera* camera = door->object().getComponent<Camera>();
  EXPECT_EQ(camera->clearFlags, Camera::Clear::DepthOnly);
  EXPECT_EQ(camera->cullingMask, 3u);

  Object* open = made.find("/Canvas/Open");
  EXPECT_EQ(open->tag(), "Respawn");
  open->getComponent<Button>()->press();
  // Both entries of onClick run, in one press: the short form finds the Door by its type, the long
  // one by its path.
  EXPECT_EQ(door->opened, 2);

  // Templates are found by path like other objects, and isTemplate() tells them apart.
  Object* spark = made.find("/Spark");
  ASSERT_NE(spark, nullptr);
  EXPECT_TRUE(spark->isTemplate());
  EXPECT_EQ(spark->getComponent<MeshRenderer>()->shape, MeshShape::Sphere);
}

TEST_F(SceneFileTest, ACopyOfAButtonRunsTheActionOfTheCopiedTarget) {
  ASSERT_TRUE(load(R"(
templates:
  - name: Row
    components:
      - Door
    children:
      - name: Go
        components:
          - Button: {onClick: [{action: Door.open, target: /Row}]}
)")) << error;
  // The copy's button must call the copy's own Door. Had the target stayed on the original, the
  // two counts below would be swapped: 0 for the copy and 1 for the template.
  Object& copy = engine.instantiate(*made.find("/Row"));
  copy.findChild("Go")->getComponent<Button>()->press();
  EXPECT_EQ(copy.getComponent<Door>()->opened, 1);
  EXPECT_EQ(made.find("/Row")->getComponent<Door>()->opened, 0);
}

TEST_F(SceneFileTest, OneParseBuildsItsOwnTreeInEachEngine) {
  // Parsing needs no engine or registry; both come in with the build. The file has no include and
  // no stamp, so the builds below can leave out the includer and the tables.
  const auto file = ParsedSceneFile::parse("test.yaml", kGoodFile, error);
  ASSERT_TRUE(file) << error;
  Engine other;
  SceneFileObjects otherMade;
  ASSERT_TRUE(buildSceneFile(engine, registry, *file, error, &made)) << error;
  ASSERT_TRUE(buildSceneFile(other, registry, *file, error, &otherMade)) << error;
  for (SceneFileObjects* objects : {&made, &otherMade}) {
    Door* door = objects->find("/Door")->getComponent<Door>();
    // Each tree's references must lead into its own tree. If the second button were tied to the
    // first engine's door, the second door would stay at 0 after the press.
    EXPECT_EQ(door->panel.get(), objects->find("/Canvas/Panel"));
    EXPECT_EQ(door->words, (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(objects->find("/Canvas/Panel/Label")->getComponent<Text>()->text, u"Привет");
    objects->find("/Canvas/Open")->getComponent<Button>()->press();
    EXPECT_EQ(door->opened, 2) << "both actions run on this engine's door";
  }
}

// A child is on its parent's layer unless it says otherwise; a root without one is on Default.
TEST_F(SceneFileTest, ChildrenTakeTheirParentsLayerUnlessTheySayOtherwise) {
  ASSERT_TRUE(load(R"(
objects:
  - name: Canvas
    layer: UI
    children:
      - name: Panel
        children:
          - name: Label
      - name: Off
        layer: 3
        children:
          - name: Under
      - name: Back
        layer: Default
  - name: World
templates:
  - name: Shot
    layer: 9
    children:
      - name: Spark
)")) << error;
  // Under takes 3 from Off, its nearest ancestor with a layer, and not UI from Canvas. Back has to
  // write Default to get 0 again, since leaving the layer out would give it UI. Templates hand
  // their layer down in the same way.
  const std::pair<const char*, int> expected[] = {{"/Canvas/Panel", layers::UI},
                                                  {"/Canvas/Panel/Label", layers::UI},
                                                  {"/Canvas/Off", 3},
                                                  {"/Canvas/Off/Under", 3},
                                                  {"/Canvas/Back", 0},
                                                  {"/World", 0},
                                                  {"/Shot/Spark", 9}};
  for (const auto& [path, layer] : expected) {
    ASSERT_NE(made.find(path), nullptr) << path;
    EXPECT_EQ(made.find(path)->layer(), layer) << path;
  }
}

TEST_F(SceneFileTest, AnIncludedFileIsBuiltInPlaceWithWhatTheIncludeSets) {
  // Covers an include that sets things, one that sets nothing but active, one whose file includes
  // another, and one at the top level. Back is button.yaml under a new name, with two components
  // changed and a child added.
  ASSERT_TRUE(load(R"(
objects:
  - name: Canvas
    layer: UI
    children:
      - name: Title
      - include: button.yaml
        name: Back
        position: [1, 2, 3]
        components:
          - Button: {onClick: [{action: Door.open, target: /Door}]}
          - Image: {color: [1, 0, 0, 1]}
        children:
          - name: Badge
      - include: nested.yaml
      - include: button.yaml
        active: false
  - include: two.yaml
  - name: Door
    components:
      - Door: {panel: /Canvas/Back/Label}
)")) << error;
  // The name set by the include replaces the piece's own name in paths: this object was called
  // Button in its file.
  Object* back = made.find("/Canvas/Back");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->parent(), made.find("/Canvas"));
  EXPECT_EQ(back->layer(), layers::UI);
  EXPECT_EQ(back->findChild("Label")->layer(), layers::UI);
  EXPECT_EQ(back->transform().localPosition(), Vec3(1, 2, 3));
  // The piece's own fields stay as it wrote them, the include's are set over them.
  EXPECT_EQ(back->getComponent<Image>()->sprite, (Sprite{"gem", {64, 48}}));
  EXPECT_EQ(back->getComponent<Image>()->color, Color(1, 0, 0, 1));
  // The piece's paths start at its own root, the includer's at the includer's.
  EXPECT_EQ(back->getComponent<Door>()->label.get(), back->findChild("Label")->getComponent<Text>());
  Door* door = made.find("/Door")->getComponent<Door>();
  // The includer uses the new name to reach into the piece, while the piece's own /Button/Label,
  // checked above, still resolves although no object of that name is its root any more.
  EXPECT_EQ(door->panel.get(), back->findChild("Label"));
  back->getComponent<Button>()->press();
  // The piece has a Door of its own, but the action's target was written by the includer, so the
  // scene's /Door counts the press.
  EXPECT_EQ(door->opened, 1);
  ASSERT_NE(made.find("/Canvas/Back/Badge"), nullptr);
  EXPECT_EQ(made.find("/Canvas/Back/Badge")->layer(), layers::UI);
  // Included again, a piece is a new copy; what one include set is not in the other.
  ASSERT_NE(made.find("/Canvas/Frame/Button/Label"), nullptr);
  // This include gives no name, so the piece keeps Button. It can stand beside Back because the
  // two are separate copies.
  Object* plain = made.find("/Canvas/Button");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->activeSelf());
  // White is the colour of an Image nobody coloured: the red set on Back did not reach the shared
  // parse.
  EXPECT_EQ(plain->getComponent<Image>()->color, Color(1, 1, 1, 1));
  EXPECT_EQ(plain->findChild("Badge"), nullptr);
  // Objects at the top of a file are roots wherever they are included at the top.
  EXPECT_NE(made.find("/First"), nullptr);
  EXPECT_NE(made.find("/Second"), nullptr);
  EXPECT_EQ(made.find("/First")->parent(), nullptr);
}

TEST_F(SceneFileTest, AStampMakesOneCopyPerRowWithTheRowsValues) {
  // $key, $name and $lock come from the row, $x and $y from the copy's place in the grid. A name
  // ends at the first character that cannot belong to it, so "$name's door" reads the value
  // "name".
  ASSERT_TRUE(load(R"(
objects:
  - name: Canvas
    layer: UI
    children:
      - stamp: doors
        rows: [B, A]
        grid: {columns: 1, origin: [0, 10], step: [5, -2.5]}
        object:
          name: Door$key
          components:
            - RectTransform: {anchoredPosition: [$x, $y]}
            - Text: {text: "$name's door"}
          children:
            - name: Lock
              onlyIf: $lock
  - stamp: doors
    object:
      name: Plain$key
  - name: Keeper
    components:
      - Door: {hinges: [/Canvas/DoorA/Lock, /Canvas/DoorB]}
)")) << error;
  Object* b = made.find("/Canvas/DoorB");
  Object* a = made.find("/Canvas/DoorA");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // In the order `rows` gives, each in its place of the grid, on its parent's layer.
  EXPECT_EQ(made.find("/Canvas")->children()[0].get(), b);
  // With one column each copy starts a new line. B comes first and sits at the origin, (0, 10); A
  // is one line on, at (0, 10 - 2.5) = (0, 7.5). The step of 5 in x is never used, as there is no
  // second column.
  EXPECT_EQ(b->getComponent<RectTransform>()->anchoredPosition, Vec2(0, 10));
  EXPECT_EQ(a->getComponent<RectTransform>()->anchoredPosition, Vec2(0, 7.5f));
  EXPECT_EQ(b->getComponent<Text>()->text, u"Bob's door");
  EXPECT_EQ(a->getComponent<Text>()->text, u"Ann's door");
  EXPECT_EQ(a->layer(), layers::UI);
  // Bob's row has no lock; references reach the copies like any object.
  EXPECT_EQ(b->findChild("Lock"), nullptr);
  Door* keeper = made.find("/Keeper")->getComponent<Door>();
  ASSERT_EQ(keeper->hinges.size(), 2u);
  // The path names a child of a stamped copy, so it can be resolved just once the stamps have been
  // carried out.
  EXPECT_EQ(keeper->hinges[0].get(), a->findChild("Lock"));
  // Without `rows`, every row in the table's order.
  ASSERT_NE(made.find("/PlainA"), nullptr);
  // A stamp at the top of the file makes roots, hence the paths without /Canvas.
  ASSERT_NE(made.find("/PlainB"), nullptr);
}

TEST_F(SceneFileTest, AStampSetsOneFieldPerRowAndCentresAShortLineOfItsGrid) {
  // The second stamp here repeats a field and not an object: `field` picks which field a row sets,
  // and `value` is filled in from that same row.
  ASSERT_TRUE(load(R"(
objects:
  - stamp: doors
    grid: {columns: 3, origin: [100, 0], step: [10, -5], centred: true}
    object:
      name: Door$key
      components:
        - RectTransform: {anchoredPosition: [$x, $y]}
  - name: Keeper
    components:
      - Door:
          words: [kept]
          stamp: {table: doors, field: $slot, value: /Door$key}
)")) << error;
  // Two copies in a line of three sit either side of the origin.
  EXPECT_EQ(made.find("/DoorA")->getComponent<RectTransform>()->anchoredPosition, Vec2(95, 0));
  // Two copies 10 apart span 10, so the line starts half of that before the origin: 100 - 5 = 95,
  // then 95 + 10 = 105. Uncentred they would be at 100 and 110.
  EXPECT_EQ(made.find("/DoorB")->getComponent<RectTransform>()->anchoredPosition, Vec2(105, 0));
  // Ann's row names the field "panel"; Bob's names none and sets nothing. The fields written
  // beside the stamp stay.
  Door* keeper = made.find("/Keeper")->getComponent<Door>();
  // Row A gives the field "panel" and the value /DoorA, a path to an object that the first stamp
  // made.
  EXPECT_EQ(keeper->panel.get(), made.find("/DoorA"));
  EXPECT_EQ(keeper->words, std::vector<std::u16string>{u"kept"});
}

// One faulty file and the whole message it must give. `what` also becomes part of the gtest name,
// so it has to be unique and made of letters and digits.
struct BadFile {
  const char* what;
  const char* text;
  const char* error;
};

// gtest finds this by argument lookup and prints the row's short name in a failure, in place of
// the struct's raw contents.
void PrintTo(const BadFile& file, std::ostream* out) { *out << file.what; }

// Joins the loader fixture to the table, so every test written with TEST_P on it runs once for
// each row.
class BadSceneFile : public SceneFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSceneFile, IsRefusedWithItsLineAndTheNameThatFailed) {
  EXPECT_FALSE(load(GetParam().text));
  // The message is compared whole, so a change to the wording or to a line number shows up here.
  EXPECT_EQ(error, GetParam().error);
  engine.step();  // what the refused file had made leaves at the end of the frame
  // Nothing half built may remain: in many rows object A is sound and the fault comes in one of
  // its components.
  EXPECT_EQ(liveRoots(), 0u);
}

// A kept parse refuses at every build, with the same message each time.
TEST_P(BadSceneFile, IsRefusedAlikeAtEveryBuildOfOneParse) {
  std::string parseError;
  const auto file = ParsedSceneFile::parse("test.yaml", GetParam().text, parseError);
  // Some faults, such as text that is not YAML, can already stop the parse. The message must then
  // be the same one, and there is nothing to build.
  if (!file) {
    EXPECT_EQ(parseError, GetParam().error);
    return;
  }
  // The second round shows that a refused build changes neither the kept parse nor the pieces kept
  // by the includer.
  for (int build = 1; build <= 2; ++build) {
    error.clear();
    // The list of made objects is optional; null is passed because a refused file has none to look
    // up.
    EXPECT_FALSE(buildSceneFile(engine, registry, *file, error, nullptr, includer, tables)) << "build " << build;
    EXPECT_EQ(error, GetParam().error) << "build " << build;
  }
  engine.step();
  EXPECT_EQ(liveRoots(), 0u);
}

// Lines count from 1 in the file at fault, and each include adds its own place in front, as in
// "test.yaml:2: in loop_a.yaml:2: in loop_b.yaml:4". test.yaml is not among the fixture's pieces,
// so its include of itself must be noticed by name before the includer is asked, or the message
// would be "no scene file test.yaml". In the doubling aliases a holds 2 values and r, the
// eighteenth, 2^18 = 262144, past the limit of 200000.
INSTANTIATE_TEST_SUITE_P(
    Table, BadSceneFile,
    ::testing::Values(
        BadFile{"UnknownComponent", "objects:\n  - name: A\n    components:\n      - Cavnas\n",
                "test.yaml:4: unknown component \"Cavnas\""},
        BadFile{"UnknownField", "objects:\n  - name: A\n    components:\n      - Text: {txet: hi}\n",
                "test.yaml:4: unknown field of Text \"txet\""},
        BadFile{"UnknownAction",
                "objects:\n  - name: A\n    components:\n      - Door\n      - Button: {onClick: [Door.close]}\n",
                "test.yaml:5: unknown action \"Door.close\""},
        BadFile{"ActionWithoutItsComponent",
                "objects:\n  - name: A\n    components:\n      - Button: {onClick: [Door.open]}\n",
                "test.yaml:4: no Door in the scene for the action \"Door.open\""},
        BadFile{"ActionTargetWithoutTheComponent",
                "objects:\n  - name: A\n    components:\n      - Button:\n          onClick:\n"
                "            - {action: Door.open, target: /A}\n",
                "test.yaml:6: the object has no Door \"/A\""},
        BadFile{"UnknownPicture", "objects:\n  - name: A\n    components:\n      - Image: {sprite: gme}\n",
                "test.yaml:4: unknown picture \"gme\""},
        BadFile{"UnknownObjectPath", "objects:\n  - name: A\n    components:\n      - Door: {panel: /Canvas/Nope}\n",
                "test.yaml:4: unknown object path \"/Canvas/Nope\""},
        BadFile{"ReferenceToTheWrongKind", "objects:\n  - name: A\n    components:\n      - Door: {label: /A}\n",
                "test.yaml:4: the object has no Text \"/A\""},
        BadFile{"RelativePath", "objects:\n  - name: A\n    components:\n      - Door: {panel: A}\n",
                "test.yaml:4: expected an object path from the scene root such as \"/Canvas/Panel\", not \"A\""},
        BadFile{"UnknownObjectKey", "objects:\n  - name: A\n    colour: red\n",
                "test.yaml:3: unknown key of an object \"colour\""},
        BadFile{"NoName", "objects:\n  - tag: A\n", "test.yaml:2: an object needs a name"},
        BadFile{"BadNumber", "objects:\n  - name: A\n    components:\n      - Text: {fontSize: big}\n",
                "test.yaml:4: expected a whole number, not \"big\""},
        BadFile{"ShortVector", "objects:\n  - name: A\n    position: [1, 2]\n",
                "test.yaml:3: expected three numbers [x, y, z]"},
        BadFile{"UnknownEnumValue", "objects:\n  - name: A\n    components:\n      - MeshRenderer: {shape: Cube}\n",
                "test.yaml:4: unknown value \"Cube\" (one of Box, Cylinder, Capsule, Sphere, Plane)"},
        BadFile{"FieldTwice", "objects:\n  - name: A\n    components:\n      - Text: {text: a, text: b}\n",
                "test.yaml:4: field given twice \"text\""},
        BadFile{"ObjectKeyTwice", "objects:\n  - name: A\n    components: [Canvas]\n    components: [Canvas]\n",
                "test.yaml:4: key given twice \"components\""},
        BadFile{"UnknownTopKey", "object:\n  - name: A\n",
                "test.yaml:1: unknown key \"object\" (a scene file has \"objects\" and \"templates\")"},
        BadFile{"NotYaml", "objects: [\n", "test.yaml:2: not well-formed YAML: end of sequence flow not found"},
        // An alias inside the node it names would repeat for ever; doubling aliases grow as 2^n (the
        // line is that of the value they all repeat).
        BadFile{"AliasInsideItself", "objects: &loop [*loop]\n", "test.yaml:1: nested more than 64 levels deep"},
        BadFile{"AliasesDoubling",
                "a: &a [x, x]\nb: &b [*a, *a]\nc: &c [*b, *b]\nd: &d [*c, *c]\ne: &e [*d, *d]\nf: &f [*e, *e]\n"
                "g: &g [*f, *f]\nh: &h [*g, *g]\ni: &i [*h, *h]\nj: &j [*i, *i]\nk: &k [*j, *j]\nl: &l [*k, *k]\n"
                "m: &m [*l, *l]\nn: &n [*m, *m]\no: &o [*n, *n]\np: &p [*o, *o]\nq: &q [*p, *p]\nr: &r [*q, *q]\n",
                "test.yaml:1: more than 200000 values"},
        BadFile{"IncludeOfAnUnknownFile", "objects:\n  - include: nowhere.yaml\n",
                "test.yaml:2: no scene file nowhere.yaml"},
        BadFile{"IncludeOfItself", "objects:\n  - include: test.yaml\n",
                "test.yaml:2: a file that includes itself \"test.yaml\""},
        BadFile{"IncludesInACircle", "objects:\n  - include: loop_a.yaml\n",
                "test.yaml:2: in loop_a.yaml:2: in loop_b.yaml:4: a file that includes itself \"loop_a.yaml\""},
        BadFile{"FaultInsideAnIncludedFile",
                "objects:\n  - name: Canvas\n    children:\n      - include: broken.yaml\n",
                "test.yaml:4: in broken.yaml:4: unknown component \"Cavnas\""},
        // Its paths start at its own roots, not at the file that includes it.
        BadFile{"IncludedPathOutsideTheIncludedFile",
                "objects:\n  - name: Canvas\n    children:\n      - include: lost.yaml\n",
                "test.yaml:4: in lost.yaml:4: unknown object path \"/Canvas\""},
        BadFile{"IncludedFileNotYaml", "objects:\n  - include: not_yaml.yaml\n",
                "test.yaml:2: not_yaml.yaml:2: not well-formed YAML: end of sequence flow not found"},
        BadFile{"IncludedFileWithTemplates", "objects:\n  - include: templates.yaml\n",
                "test.yaml:2: in templates.yaml:2: an included file has no templates"},
        BadFile{"SettingAFileOfTwoObjects", "objects:\n  - include: two.yaml\n    name: Pair\n",
                "test.yaml:2: in two.yaml:2: a file whose include sets anything has exactly one object"},
        BadFile{"SettingAComponentThePieceLacks",
                "objects:\n  - include: button.yaml\n    components:\n      - Canvas: {sortOrder: 1}\n",
                "test.yaml:4: the included object has no component \"Canvas\""},
        BadFile{"SettingAnUnknownField",
                "objects:\n  - include: button.yaml\n    components:\n      - Image: {colour: red}\n",
                "test.yaml:4: unknown field of Image \"colour\""},
        BadFile{"StampOfAnUnknownTable", "objects:\n  - stamp: windows\n    object: {name: W}\n",
                "test.yaml:2: unknown table to stamp from \"windows\""},
        BadFile{"StampOfAnUnknownRow", "objects:\n  - stamp: doors\n    rows: [A, C]\n    object: {name: W}\n",
                "test.yaml:3: no row \"C\" in the table \"doors\""},
        BadFile{"StampOfAnUnknownValue", "objects:\n  - stamp: doors\n    object: {name: W$colour}\n",
                "test.yaml:3: the table \"doors\" has no value \"$colour\""},
        BadFile{"StampWithoutItsObject", "objects:\n  - stamp: doors\n",
                "test.yaml:2: a stamp needs the object it repeats: object: {name: ...}"},
        BadFile{"StampWithAnUnknownKey", "objects:\n  - stamp: doors\n    objects: {name: W}\n",
                "test.yaml:3: unknown key of a stamp \"objects\" (it has object, rows, grid)"},
        BadFile{
            "StampInAGridWithoutColumns",
            "objects:\n  - stamp: doors\n    grid: {columns: 0, origin: [0, 0], step: [1, 1]}\n    object: {name: W}\n",
            "test.yaml:3: a grid has at least one column"},
        BadFile{
            "StampedFieldsWithAnUnknownKey",
            "objects:\n  - name: K\n    components:\n      - Door: {stamp: {table: doors, field: $slot, valeu: ~}}\n",
            "test.yaml:4: unknown key of stamped fields \"valeu\" (they have table, field, value, rows)"},
        BadFile{
            "StampedFieldTheComponentLacks",
            "objects:\n  - name: K\n    components:\n      - Door: {stamp: {table: doors, field: x$key, value: ~}}\n",
            "test.yaml:4: unknown field of Door \"xA\""},
        BadFile{"UnknownKeyOfAnInclude", "objects:\n  - include: button.yaml\n    colour: red\n",
                "test.yaml:3: unknown key of an include \"colour\""}),
    [](const ::testing::TestParamInfo<BadFile>& row) { return std::string(row.param.what); });

}  // namespace
}  // namespace skarm
