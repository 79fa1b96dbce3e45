/*
 * Checks that the camera controller shows one fighter model for the stored identifier and that the
 * camera then follows that model at a fixed offset. Each test writes its preferences first, then
 * calls build(), then steps the engine, so the controller's first frame already finds the stored
 * values. Tests that loop over cases destroy the fighter and the camera after each one and build
 * both again. The store belongs to the fixture and lasts through the loop, so each case overwrites
 * the key it depends on.
 */
#include <gtest/gtest.h>

#include "battle/camera_controller.h"
#include "battle/hero.h"
#include "battle_fixture.h"
#include "core/roster.h"
#include "platform/anim/animator.h"
#include "platform/engine/graphics.h"
#include "platform/physics/character_controller.h"

namespace skarm {
namespace {

// The thirteen models under a fighter, and a camera 10 above and 8 behind it.
class CameraControllerTest : public ::testing::Test, public test::BattleFixture {
 protected:
  // Does not step the engine, so a test can still clear the log or add a Camera before the
  // controller's first frame. The camera at (4, 10, -2) minus the fighter at (4, 0, 6) gives the
  // offset (0, 10, -8) that the tests below expect.
  void build() {
    fighter = &engine.createObject("Player");
    fighter->addComponent<CharacterController>();
    fighter->transform().setPosition({4, 0, 6});
    h = &fighter->addComponent<hero>();
    cameraObject = &engine.createObject("Main Camera");
    cameraObject->transform().setPosition({4, 10, -2});
    cam = &cameraObject->addComponent<CameraController>();
    cam->Hero = h;
    for (std::u16string_view id : battleIds()) {
      Object& model = engine.createObject(toUtf8(id), fighter);
      model.addComponent<Animator>();
      // Models start switched off, so one found active after a step was switched on by the code
      // under test.
      model.setActive(false);
      *cam->modelFor(id) = &model;
    }
  }
  // Returns a list rather than one name, so a comparison fails when no model is active as well as
  // when two are.
  std::vector<std::string> activeModels() const {
    std::vector<std::string> out;
    for (const auto& child : fighter->children())
      if (child->activeSelf()) out.push_back(child->name());
    return out;
  }
  Object* fighter = nullptr;
  Object* cameraObject = nullptr;
  hero* h = nullptr;
  CameraController* cam = nullptr;
};

TEST_F(CameraControllerTest, StoredIdentifierPicksExactlyOneModel) {
  struct Case {
    const char16_t* stored;
    const char* shown;
  } cases[] = {
      {u"tarko", "tarko"},
      {u"kazobrown", "kazobrown"},
      {u"tikkvirus", "tikkvirus"},
      {u"gorv", "gorv"},
      // Exact comparison only; anything else shows the starter.
      {u"Tarko", "varla"},
      {u"tarko ", "varla"},
      {u"", "varla"},
      {u"kazo", "varla"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.stored));
    prefs().setString(keys::SkarmerBattle, c.stored);
    build();
    // Cleared so that front() is the first line of the coming step. That line must be the stored
    // text as it stands: "kazo" is logged even though "varla" is shown.
    logLines.clear();
    engine.step();
    EXPECT_EQ(activeModels(), std::vector<std::string>{c.shown});
    ASSERT_TRUE(cam->Player);
    EXPECT_EQ(cam->Player->name(), c.shown);
    EXPECT_EQ(h->ch_animator.get(), cam->Player->getComponent<Animator>());
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.front(), toUtf8(c.stored));
    engine.destroy(*fighter);
    engine.destroy(*cameraObject);
    engine.step();
  }
}

TEST_F(CameraControllerTest, KeepsItsOffsetAfterTheFighterMoves) {
  prefs().setString(keys::SkarmerBattle, u"zuda");
  build();
  engine.step();
  EXPECT_EQ(cam->offset, Vec3(0, 10, -8));
  const Quat heading = cameraObject->transform().rotation();
  engine.input().setAxis("Horizontal", 1);
  engine.input().setAxis("Vertical", 0.5f);
  frames(20);
  const Vec3 model = cam->Player->transform().position();
  // Guards the next check: a fighter that had stayed in place would meet the offset without the
  // camera following.
  EXPECT_GT(glm::length(model - Vec3(4, 0, 6)), 1.0f);
  EXPECT_NEAR(glm::length(cameraObject->transform().position() - (model + Vec3(0, 10, -8))), 0, 1e-4);
  // Two unit quaternions with a dot product of 1 are the same rotation, so the camera has not
  // turned with the fighter.
  EXPECT_NEAR(glm::dot(cameraObject->transform().rotation(), heading), 1.0f, 1e-6);
}

// The settings' 3D camera option: "True" brings the view down and closer, looking at the
// fighter; anything else keeps the scene's view. The lens on a swipe rig moves the same way.
TEST_F(CameraControllerTest, TheThreeDCameraOptionLowersTheViewAndFollowsAtTheLowerOffset) {
  for (const char16_t* stored : {u"True", u"False", u"true", u""}) {
    SCOPED_TRACE(toUtf8(stored));
    prefs().setString(keys::Camera3D, stored);
    build();
    cameraObject->addComponent<Camera>();
    const Quat designed = cameraObject->transform().rotation();
    engine.step();
    const bool low = std::u16string_view(stored) == u"True";
    const Vec3 expected = low ? Vec3(0, 10 * CameraController::kLowViewHeight, -8 * CameraController::kLowViewDistance)
                              : Vec3(0, 10, -8);
    EXPECT_NEAR(glm::length(cam->offset - expected), 0, 1e-4);
    EXPECT_NEAR(glm::length(cameraObject->transform().position() - (Vec3(4, 0, 6) + expected)), 0, 1e-4);
    if (low) {
      // It looks at the fighter's head height: forward points from the lens to that point.
      const Vec3 toHead = glm::normalize(Vec3(0, CameraController::kLowViewLookHeight, 0) - expected);
      EXPECT_NEAR(glm::dot(cameraObject->transform().forward(), toHead), 1.0f, 1e-4);
    } else {
      // The absolute value is needed because q and -q describe the same rotation.
      EXPECT_NEAR(std::fabs(glm::dot(cameraObject->transform().rotation(), designed)), 1.0f, 1e-6);
    }
    engine.destroy(*fighter);
    engine.destroy(*cameraObject);
    engine.step();
  }
}

}  // namespace
}  // namespace skarm
