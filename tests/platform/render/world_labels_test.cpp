// The hit-point labels of a crowd on the screen: where each is drawn, on the real font, seen
// by a real camera. Labels must not run into each other ("1498 / 6200" over "850 / 6200"),
// and the nearest fighter's is never the one that gives way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/glyph_atlas.h"
#include "platform/render/renderer.h"
#include "platform/render/world_sprite_pass.h"
#include "platform/text/numbers.h"
#include "scenes/battle_common.h"

namespace skarm {
namespace {

class WorldLabels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    font = new GlyphAtlas;
    std::string error;
    if (!font->load(SKARM_FONT_PATH, error)) loadError = error;
  }
  static void TearDownTestSuite() { delete font; }
  void SetUp() override {
    if (!loadError.empty()) GTEST_SKIP() << loadError;
    fresh();
  }
  // An empty field with the camera looking at it from behind and above.
  void fresh() {
    owned = std::make_unique<Engine>();
    Engine& engine = *owned;
    engine.setLogSink([](const std::string&) {});
    Object& eye = engine.createObject("Camera");
    eye.transform().setPosition({0, 9, -12});
    eye.transform().lookAt({0, 1, 6});
    camera = &eye.addComponent<Camera>();
  }

  // A fighter with the battle's own hit-point bar, its label showing `hp`.
  const TextMesh& fighter(Vec3 at, int hp = 1498) {
    Engine& engine = *owned;
    Object& f = engine.createObject("Fighter");
    f.transform().setPosition(at);
    Object& bar = buildHpBar(engine, f, colors::White);
    TextMesh* text = bar.findChild("hpText")->getComponent<TextMesh>();
    text->text = formatInt(hp) + u" / 6200";
    return *text;
  }

  // The labels as the drawing pass places them, in the order the fighters were made.
  std::vector<PlacedLabel> place() {
    items.clear();
    for (Object* root : owned->roots())
      for (TextMesh* t : root->getComponentsInChildren<TextMesh>())
        items.push_back({nullptr, t, t->object().transform().localToWorldMatrix(), 1});
    const Transform& ct = camera->object().transform();
    const CameraView view{Renderer::cameraViewProjection(*camera, 16.0f / 9.0f), ct.position(), ct.right(), ct.up()};
    std::vector<PlacedLabel> placed = placeWorldLabels(*font, items, ~0u, view);
    std::vector<PlacedLabel> byItem(items.size());
    for (const PlacedLabel& l : placed) byItem[l.item] = l;
    return byItem;
  }

  static bool overlap(const PlacedLabel& a, const PlacedLabel& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
  }

  static bool coversANearerOne(const std::vector<PlacedLabel>& labels, size_t i) {
    for (const PlacedLabel& other : labels)
      if (other.shown && other.distance <= labels[i].distance && overlap(labels[i], other)) return true;
    return false;
  }

  std::unique_ptr<Engine> owned;
  Camera* camera = nullptr;
  std::vector<WorldQuadSource> items;
  static inline GlyphAtlas* font = nullptr;
  static inline std::string loadError;
};

TEST_F(WorldLabels, ALabelGivesWayOnlyToANearerOne) {
  struct Case {
    const char* what;
    std::vector<Vec3> fighters;
    std::vector<int> linesUp;  // per fighter; -1: not drawn
  };
  const std::vector<Case> cases{
      {"apart", {{-4, 0, 0}, {4, 0, 0}}, {0, 0}},
      {"one just behind the other", {{0, 0, 0.5f}, {0, 0, 0}}, {1, 0}},
      {"three in a file", {{0, 0, 0}, {0.1f, 0, 0.5f}, {0, 0, 1}}, {0, 1, -1}},
      {"side by side, touching", {{0, 0, 0}, {0.6f, 0, 0.2f}}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    for (Vec3 at : c.fighters) fighter(at);
    const std::vector<PlacedLabel> labels = place();
    ASSERT_EQ(labels.size(), c.fighters.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      EXPECT_EQ(labels[i].shown ? labels[i].linesUp : -1, c.linesUp[i]) << "fighter " << i;
    }
  }
}

TEST_F(WorldLabels, InACrowdEveryLabelShownStandsClearAndTheNearestKeepsItsPlace) {
  // Two hundred fighters packed a unit apart, as a crowd stands around the player, and one
  // behind the camera.
  for (int row = 0; row < 10; ++row)
    for (int column = 0; column < 20; ++column)
      fighter({static_cast<float>(column) - 9.5f, 0, static_cast<float>(row)}, 100 * row + column);
  fighter({0, 0, -20});
  const std::vector<PlacedLabel> labels = place();
  ASSERT_EQ(labels.size(), 201u);
  size_t nearest = 0, gaveWay = 0, shown = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    if (labels[i].distance < labels[nearest].distance) nearest = i;
    if (labels[i].shown) ++shown;
    if (!labels[i].shown || labels[i].linesUp > 0) ++gaveWay;
  }
  EXPECT_TRUE(labels[nearest].shown);
  EXPECT_EQ(labels[nearest].linesUp, 0);
  EXPECT_TRUE(labels[200].shown);  // behind the camera: left to the clipping
  EXPECT_GT(gaveWay, 50u);         // the crowd does crowd
  EXPECT_GT(shown, 20u);
  for (size_t i = 0; i < 200; ++i) {
    if (!labels[i].shown) continue;
    for (size_t j = i + 1; j < 200; ++j)
      if (labels[j].shown) {
        EXPECT_FALSE(overlap(labels[i], labels[j])) << i << " and " << j;
      }
  }
  // Nobody stayed out for nothing: at its own place each would have covered a nearer label.
  for (size_t i = 0; i < 200; ++i)
    if (!labels[i].shown) {
      EXPECT_TRUE(coversANearerOne(labels, i)) << i;
    }
}

}  // namespace
}  // namespace skarm
