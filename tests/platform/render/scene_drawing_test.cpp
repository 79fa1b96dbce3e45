// The fixed test scene drawn at 960x540: tolerant checks on the pixels, never whole images.
#include <gtest/gtest.h>

#include "app/game_components.h"
#include "platform/engine/graphics.h"
#include "platform/render/gl_program.h"
#include "platform/render/renderer.h"
#include "platform/ui/elements.h"
#include "scenes/scene_groups.h"
#include "tests/platform/render/window_fixture.h"

namespace skarm::test {
namespace {

class SceneDrawing : public WindowTest {
 protected:
  void SetUp() override {
    registerTestScenes(engine, gameComponents());
    ASSERT_TRUE(engine.loadSceneNow("RenderTestScene"));
    openWindow();
    if (IsSkipped()) return;
    drawOnce();
  }

  // Where a world point lands on screen through a camera of the scene.
  Vec2 project(const char* cameraName, Vec3 world) const {
    const Camera* cam = engine.find(cameraName)->getComponent<Camera>();
    const float vx = cam->viewport.x * kWidth, vy = cam->viewport.y * kHeight;
    const float vw = cam->viewport.z * kWidth, vh = cam->viewport.w * kHeight;
    const glm::vec4 clip = Renderer::cameraViewProjection(*cam, vw / vh) * glm::vec4(world, 1);
    const Vec2 ndc = Vec2(clip) / clip.w;
    return {vx + (ndc.x + 1) * 0.5f * vw, vy + (ndc.y + 1) * 0.5f * vh};
  }
  Vec3 positionOf(const char* name) const { return engine.find(name)->transform().position(); }
};

bool near(Rgb p, Rgb want, int tolerance = 6) {
  return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance &&
         std::abs(p.b - want.b) <= tolerance;
}
bool reddish(Rgb p) { return p.r > 90 && p.r > 3 * p.g && p.r > 3 * p.b; }
bool greenish(Rgb p) { return p.g > 90 && p.g > 3 * p.r && p.g > 3 * p.b; }
bool bluish(Rgb p) { return p.b > 90 && p.b > 2 * p.r && p.b > 2 * p.g; }

constexpr Rgb kLeftBack{26, 26, 31};   // 0.1, 0.1, 0.12
constexpr Rgb kRightBack{64, 64, 64};  // 0.25 grey
constexpr Rgb kPanel{13, 13, 13};      // the label's panel

TEST_F(SceneDrawing, BoxesShowTheirColoursWhereTheyProject) {
  const Vec2 red = project("LeftCamera", positionOf("RedBox"));
  const Vec2 green = project("LeftCamera", positionOf("GreenBox"));
  // Red left of green: +x is on the right of the screen.
  EXPECT_LT(red.x, green.x);
  EXPECT_TRUE(reddish(pixel(red))) << "red box at " << red.x << "," << red.y;
  EXPECT_TRUE(greenish(pixel(green))) << "green box at " << green.x << "," << green.y;
  // Beside the boxes, the left camera's own background.
  EXPECT_TRUE(near(pixel(project("LeftCamera", {0, 2.5f, 0})), kLeftBack));
}

TEST_F(SceneDrawing, AMirroredBoxStillShowsItsOutside) {
  // Seen from inside, the lit front face would be missing and only the dim far faces show.
  engine.find("RedBox")->transform().setLocalScale({-1.5f, 1.5f, 1.5f});
  app->drawFrame();
  pixels = app->readPixels();
  EXPECT_TRUE(reddish(pixel(project("LeftCamera", positionOf("RedBox")))));
}

TEST_F(SceneDrawing, WorldSpritesAndTextsStandWhereTheirObjectsAre) {
  const Vec2 bar = project("LeftCamera", positionOf("HpBar"));
  const Rgb p = pixel(bar);
  EXPECT_TRUE(p.r > 200 && p.g > 160 && p.b < 80) << "the bar's tint: " << p.r << "," << p.g << "," << p.b;
  // The bar is wider than high, as its drawn size says.
  const Vec2 barEnd = project("LeftCamera", positionOf("HpBar") + Vec3(0.7f, 0, 0));
  const Vec2 barTop = project("LeftCamera", positionOf("HpBar") + Vec3(0, 0.3f, 0));
  EXPECT_TRUE(pixel(barEnd).r > 200) << "inside the bar's width";
  EXPECT_TRUE(near(pixel(barTop), kLeftBack)) << "above the bar's height";

  const Vec2 tag = project("LeftCamera", positionOf("Tag3D"));
  int lit = 0;
  for (int y = static_cast<int>(tag.y) - 25; y < tag.y + 25; ++y)
    for (int x = static_cast<int>(tag.x) - 40; x < tag.x + 40; ++x) {
      const Rgb q = pixel(x, y);
      lit += q.r > 200 && q.g > 200 && q.b > 200;
    }
  EXPECT_GT(lit, 80) << "the 3D text's letters";
}

TEST_F(SceneDrawing, EachCameraDrawsOnlyItsLayersInItsOwnViewport) {
  // The blue box stands where the left camera looks between the other two, but only the
  // right camera's mask has its layer.
  const Vec2 blueLeft = project("LeftCamera", positionOf("BlueBox"));
  EXPECT_LT(blueLeft.x, kWidth / 2);
  EXPECT_TRUE(near(pixel(blueLeft), kLeftBack)) << "left camera drew the side layer";
  const Vec2 blueRight = project("RightCamera", positionOf("BlueBox"));
  EXPECT_GT(blueRight.x, kWidth / 2);
  EXPECT_TRUE(bluish(pixel(blueRight)));
  // The red box's place in the right viewport is plain background: that camera skips it.
  const Vec2 redRight = project("RightCamera", positionOf("RedBox"));
  EXPECT_TRUE(near(pixel(redRight), kRightBack)) << "right camera drew the default layer";
  // The two backgrounds meet at the middle of the screen.
  EXPECT_TRUE(near(pixel(kWidth / 2 - 3, 300), kLeftBack));
  EXPECT_TRUE(near(pixel(kWidth / 2 + 3, 300), kRightBack));
}

TEST_F(SceneDrawing, ACameraThatDoesNotClearDrawsOverWhatIsThere) {
  Camera* right = engine.find("RightCamera")->getComponent<Camera>();
  right->viewport = {0, 0, 1, 1};
  right->clearFlags = Camera::Clear::Nothing;
  app->drawFrame();
  pixels = app->readPixels();
  EXPECT_TRUE(near(pixel(5, 300), kLeftBack)) << "the left camera's background stays";
  EXPECT_TRUE(near(pixel(kWidth - 5, 300), {0, 0, 0})) << "nobody cleared the right half";
  EXPECT_TRUE(bluish(pixel(project("RightCamera", positionOf("BlueBox")))));
  right->clearFlags = Camera::Clear::DepthOnly;
  app->drawFrame();
  pixels = app->readPixels();
  EXPECT_TRUE(near(pixel(5, 300), kLeftBack));
  EXPECT_TRUE(bluish(pixel(project("RightCamera", positionOf("BlueBox")))));
}

TEST_F(SceneDrawing, LabelTextStaysInsideItsRectangle) {
  const UiRect label = rectOf("Label");
  const UiRect panel = rectOf("LabelPanel");
  int inside = 0, insideRightHalf = 0, outside = 0;
  for (int y = static_cast<int>(panel.y) + 2; y < static_cast<int>(panel.y + panel.height) - 2; ++y)
    for (int x = static_cast<int>(panel.x) + 2; x < static_cast<int>(panel.x + panel.width) - 2; ++x) {
      const Rgb p = pixel(x, y);
      const bool lit = p.r > 120 && p.g > 120 && p.b > 120;
      if (!lit) continue;
      if (label.contains({static_cast<float>(x), static_cast<float>(y)})) {
        ++inside;
        if (x > label.x + label.width * 0.55f) ++insideRightHalf;  // the Cyrillic word
      } else {
        ++outside;
      }
    }
  EXPECT_GT(inside, 400);
  EXPECT_GT(insideRightHalf, 150);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(near(pixel(static_cast<int>(panel.x) + 5, static_cast<int>(panel.y) + 5), kPanel));
}

TEST_F(SceneDrawing, ImagesShowTheirPictureAndButtonsDarkenWhilePressed) {
  const Rgb coin = pixel(centreOf("CoinImage"));
  EXPECT_GT(coin.r, 200);
  EXPECT_GT(coin.g, 140);
  EXPECT_LT(coin.b, coin.r - 60) << "the coin's gold";

  const UiRect button = rectOf("OkButton");
  const Vec2 sample{button.x + button.width * 0.15f, button.y + button.height * 0.45f};
  const Rgb idle = pixel(sample);
  EXPECT_GT(idle.g, idle.r + 40) << "the green button picture";
  engine.find("OkButton")->getComponent<Button>()->pressed = true;
  app->drawFrame();
  pixels = app->readPixels();
  const Rgb held = pixel(sample);
  EXPECT_LT(held.g, idle.g * 0.85);
  EXPECT_LT(held.r, idle.r * 0.85 + 1);
}

TEST_F(SceneDrawing, AnUnknownSpriteIsAPlainRectangleOfItsColour) {
  Object* canvas = engine.find("Canvas");
  Object& o = engine.createObject("Mystery", canvas);
  auto& rt = o.addComponent<RectTransform>();
  rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
  rt.sizeDelta = {200, 200};
  Image& image = o.addComponent<Image>();
  image.sprite = Sprite{"no/such/picture", {64, 64}};
  image.color = {1, 0, 1, 1};
  app->drawFrame();
  pixels = app->readPixels();
  const UiRect r = rectOf("Mystery");
  EXPECT_TRUE(near(pixel(r.center()), {255, 0, 255}, 2));
  EXPECT_TRUE(near(pixel(Vec2(r.x + 3, r.y + 3)), {255, 0, 255}, 2));
}

// An opaque picture over the whole screen leaves nothing of the cameras or the interface below
// it to draw; one a little short of an edge leaves it all.
TEST_F(SceneDrawing, AnOpaqueCoverOfTheWholeScreenSparesWhatIsBehindIt) {
  Object& cover = engine.createObject("Cover", engine.find("Canvas"));
  auto& rt = cover.addComponent<RectTransform>();
  rt.anchorMin = {0, 0};
  rt.anchorMax = {1, 1};
  cover.addComponent<Image>().color = {0, 0.5f, 1, 1};
  for (const float shortBy : {0.0f, 4.0f}) {
    rt.sizeDelta = {-shortBy, -shortBy};
    app->drawFrame();
    pixels = app->readPixels();
    const DrawStats& stats = app->lastDrawStats();
    if (shortBy == 0) {
      EXPECT_EQ(stats.meshInstances, 0) << "the cameras draw nothing";
      EXPECT_GT(stats.hiddenQuads, 0) << "the interface below is not sent";
      EXPECT_EQ(stats.drawCalls, 1) << "the cover alone";
      EXPECT_TRUE(near(pixel(1, 1), {0, 128, 255}, 1));
      EXPECT_TRUE(near(pixel(kWidth - 2, kHeight - 2), {0, 128, 255}, 1));
    } else {
      EXPECT_GT(stats.meshInstances, 0) << "a cover short of the edges hides nothing of the cameras";
      EXPECT_FALSE(near(pixel(0, 0), {0, 128, 255}, 1)) << "the left camera shows at the corner";
    }
  }
}

}  // namespace
}  // namespace skarm::test

namespace skarm::test {
namespace {

// Meshes of every shape, sprites, texts and several cameras, scene after scene: the programs
// the window built when it opened are all it ever builds.
TEST_F(WindowTest, EachProgramIsBuiltOnceWhateverTheScenesDraw) {
  registerTestScenes(engine, gameComponents());
  ASSERT_TRUE(engine.loadSceneNow("RenderTestScene"));
  const int before = programsBuilt();
  openWindow();
  if (IsSkipped()) return;
  const int opened = programsBuilt() - before;
  EXPECT_EQ(opened, 3) << "the mesh, the pictures' and the letters' programs";
  for (const char* scene : {"RenderTestScene", "RenderBenchScene", "RenderTestScene"}) {
    ASSERT_TRUE(engine.loadSceneNow(scene)) << scene;
    for (int i = 0; i < 3; ++i) drawOnce();
    EXPECT_GT(app->lastDrawStats().drawCalls, 0) << scene;
  }
  EXPECT_EQ(programsBuilt() - before, opened);
}

}  // namespace
}  // namespace skarm::test
