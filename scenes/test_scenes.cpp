// Scenes for the window build: the screenshot test scene (a scene file), the drawing
// benchmark's arena, and a gallery of the look library for checking the pictures by eye.
#include "core/roster.h"
#include "platform/engine/engine.h"
#include "platform/engine/graphics.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"
#include "scenes/look/character_models.h"
#include "scenes/look/sprite_art.h"
#include "scenes/look/ui_style.h"
#include "scenes/scene_files.h"
#include "scenes/scene_groups.h"
#include "scenes/ui_kit.h"

namespace skarm {

namespace {

Object& canvasRoot(Engine& engine) {
  Object& c = engine.createObject("Canvas");
  c.setLayer(layers::UI);
  c.addComponent<Canvas>();
  c.addComponent<RectTransform>();
  return c;
}

Camera& camera(Engine& engine, const char* name, Vec3 position, Vec3 euler) {
  Object& o = engine.createObject(name);
  o.transform().setPosition(position);
  o.transform().setEulerAngles(euler);
  return o.addComponent<Camera>();
}

void light(Engine& engine, Vec3 euler) {
  Object& o = engine.createObject("Directional Light");
  o.transform().setEulerAngles(euler);
  o.addComponent<DirectionalLight>();
}

// About what a battle arena holds: 650 blocks and 10 fighters on a floor, seen from a
// raised camera. Code, since the blocks are laid out by rule (a wall and a fixed scatter).
void buildRenderBenchScene(Engine& engine) {
  light(engine, {50, -30, 0});
  camera(engine, "Main Camera", {30, 38, -12}, {52, 0, 0}).backgroundColor = {0.45f, 0.7f, 0.95f, 1};
  Object& floor = engine.createObject("Floor");
  floor.transform().setPosition({29.5f, -0.5f, 29.5f});
  floor.transform().setLocalScale({6, 1, 6});
  auto& floorMesh = floor.addComponent<MeshRenderer>();
  floorMesh.shape = MeshShape::Plane;
  floorMesh.color = {0.55f, 0.8f, 0.45f, 1};
  Object& blocks = engine.createObject("Blocks");
  int count = 0;
  auto block = [&](int i, int j, Color color) {
    Object& b = engine.createObject("Block", &blocks);
    b.transform().setLocalPosition({static_cast<float>(i), 0, static_cast<float>(j)});
    b.addComponent<MeshRenderer>().color = color;
    ++count;
  };
  // The outer wall, then a fixed scatter of inner blocks up to the count.
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j)
      if (i == 0 || j == 0 || i == 59 || j == 59) block(i, j, {0.45f, 0.35f, 0.3f, 1});
  for (int i = 1; i < 59 && count < 650; ++i)
    for (int j = 1; j < 59 && count < 650; ++j)
      if ((i * 7 + j * 13) % 8 == 0) block(i, j, {0.85f, 0.6f, 0.3f, 1});
  for (int k = 0; k < 10; ++k) {
    Object& f = engine.createObject("Fighter");
    f.transform().setPosition({8.0f + 4.5f * k, 0.5f, 20.0f + 2.0f * (k % 3)});
    f.transform().setLocalScale({0.8f, 0.75f, 0.8f});
    auto& m = f.addComponent<MeshRenderer>();
    m.shape = MeshShape::Capsule;
    m.color = characterLook(battleIds()[static_cast<size_t>(k)]).body;
  }
}

// Every picture of the look library with its name, and every character model, for a look
// by eye. Code, since it lists whatever the look library holds (a script of `load-scene LookGalleryScene`, `frames 2`,
// `screenshot gallery.png`).
void buildLookGalleryScene(Engine& engine) {
  light(engine, {35, -25, 0});
  // A narrow view from afar keeps the wide strip free of edge stretching.
  Camera& cam = camera(engine, "Main Camera", {0, 1.1f, -9.0f}, {0, 0, 0});
  cam.fieldOfView = 20;
  cam.backgroundColor = style::kScreenBack;
  cam.viewport = {0, 0, 1, 0.3f};
  const auto ids = battleIds();
  for (size_t i = 0; i < ids.size(); ++i) {
    Object& holder = engine.createObject("Model");
    holder.transform().setPosition({(static_cast<float>(i) - 6.0f) * 1.3f, 0, 0});
    holder.transform().setEulerAngles({0, 180, 0});
    buildCharacterModel(engine, holder, ids[i]);
  }
  Object& ui = canvasRoot(engine);
  Object& back = uiElement(engine, "Back", ui, {0.5f, 1}, {1920, 760}, {0, -380});
  back.addComponent<Image>().sprite = lookSprite(sprites::Background);
  const auto names = spriteNames();
  const int columns = 9;
  for (size_t i = 0; i < names.size(); ++i) {
    const size_t row = i / columns, column = i % columns;
    const float x = 110.0f + 212.0f * static_cast<float>(column);
    const float y = -100.0f - 175.0f * static_cast<float>(row);
    Object& cell = uiElement(engine, "Picture", ui, {0, 1}, {150, 110}, {x, y});
    Image& image = cell.addComponent<Image>();
    image.sprite = lookSprite(names[i]);
    image.preserveAspect = names[i].rfind("button/", 0) != 0 && names[i].rfind("panel", 0) != 0 &&
                           names[i].rfind("hpbar/", 0) != 0;
    Object& caption = uiElement(engine, "Caption", ui, {0, 1}, {210, 50}, {x, y - 78});
    Text& text = caption.addComponent<Text>();
    text.text = fromUtf8(names[i]);
    text.fontSize = style::kMinimumFont;
    text.color = colors::White;
  }
}

}  // namespace

void registerTestScenes(Engine& engine, const ComponentRegistry& registry) {
  registerSceneFile(engine, registry, "RenderTestScene", "render_test.yaml");
  engine.registerScene("RenderBenchScene", buildRenderBenchScene);
  engine.registerScene("LookGalleryScene", buildLookGalleryScene);
}

}  // namespace skarm
