// The reveal: which model and name a stored name picks, the 80 growth frames with their turn,
// completion on the 81st, and the touch that only counts once the reveal is complete.
#include <gtest/gtest.h>

#include <cmath>

#include "boxes/character_drop.h"
#include "platform/anim/animator.h"
#include "platform/text/utf.h"
#include "platform/ui/elements.h"
#include "tests/boxes/controller_fixture.h"

namespace skarm::test {
namespace {

const char* const kModels[] = {"zuda",  "tikk", "tarko", "kazo", "pimi", "quenna",
                               "ravik", "nilo", "ozzi",  "gorv", "nebb"};

class Reveal : public ControllerTest {
 protected:
  void enter(std::u16string_view stored) {
    prefs().setString(keys::NewSkarmer, stored);
    stage([this](Engine& e) {
      Object& stageObject = e.createObject("Stage");
      stageObject.transform().setPosition({0, 0, 3});
      Image& backdrop = e.createObject("Backdrop").addComponent<Image>();
      Object& fallback = e.createObject("DefaultModel", &stageObject);
      fallback.addComponent<Animator>();
      fallback.setActive(false);
      Text& name = e.createObject("Name").addComponent<Text>();
      Object& panel = e.createObject("Panel");
      panel.setActive(false);
      Object& ten = e.createObject("Ten");
      ten.setActive(false);
      CharacterDrop& drop = e.createObject("Reveal").addComponent<CharacterDrop>();
      drop.skarmer = stageObject;
      drop.raw_image = backdrop;
      drop.newSkarmer = fallback;
      Ref<Object>* fields[] = {drop.models.find(u"Zuda"),  drop.models.find(u"Tikk"), drop.models.find(u"Tarko"),
                               drop.models.find(u"Kazo"),  drop.models.find(u"Pimi"), drop.models.find(u"Quenna"),
                               drop.models.find(u"Ravik"), drop.models.find(u"Nilo"), drop.models.find(u"Ozzi"),
                               drop.models.find(u"Gorv"),  drop.models.find(u"Nebb")};
      for (size_t i = 0; i < std::size(kModels); ++i) {
        Object& model = e.createObject(kModels[i], &stageObject);
        // Pimi's model has no victory pose, so no animator.
        if (std::string(kModels[i]) != "pimi") model.addComponent<Animator>();
        model.setActive(false);
        *fields[i] = model;
      }
      drop.nameSkarmer = name;
      drop.panelSkarmer = panel;
      drop.Ten = ten;
      reveal = drop;
    });
  }
  // The names of the models that are active.
  std::vector<std::string> shownModels() const {
    std::vector<std::string> shown;
    for (const auto& child : reveal->skarmer->children())
      if (child->activeSelf()) shown.push_back(child->name());
    return shown;
  }
  Ref<CharacterDrop> reveal;
};

TEST_F(Reveal, TheStoredNamePicksTheModelAndTheName) {
  struct Case {
    std::u16string stored;
    std::string model;
    std::string label;
  };
  const Case cases[] = {
      {u"Zuda", "zuda", "Zuda"},
      {u"Kazo", "kazo", "Kazo"},
      {u"Pimi", "pimi", "Pimi"},
      {u"Quenna", "quenna", "Quenna"},
      {u"Tikk", "tikk", "TIKK"},
      {u"Ravik", "ravik", "Ravik"},
      {u"Tarko", "tarko", "Tarko"},
      {u"Nilo", "nilo", "Nilo"},
      {u"Ozzi", "ozzi", "Ozzi"},
      {u"Gorv", "gorv", "Gorv"},
      {u"Nebb", "nebb", "Nebb"},
      // Outside the table: the scene's own model and an empty name.
      {u"Varla", "DefaultModel", ""},
      {u"", "DefaultModel", ""},
      {u"tikk", "DefaultModel", ""},
      {u"Tikk_Virus", "DefaultModel", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(toUtf8(c.stored));
    enter(c.stored);
    runFrames(81);
    EXPECT_EQ(shownModels(), std::vector<std::string>{c.model});
    EXPECT_EQ(toUtf8(reveal->nameSkarmer->text), c.label);
    Animator* animator = reveal->newSkarmer->getComponent<Animator>();
    // Every matched name strikes the victory pose but Pimi, who has none.
    if (c.stored == u"Pimi") EXPECT_EQ(animator, nullptr);
    else EXPECT_TRUE(animator && animator->getBool("Win"));
  }
}

TEST_F(Reveal, GrowsForEightyFramesAndCompletesOnTheEightyFirst) {
  enter(u"Ravik");
  const Quat startRotation = identityRotation();
  for (int frame = 1; frame <= 80; ++frame) {
    // Touches are ignored while growing (the one let go before frame 80 still counts there).
    if (frame < 80) holdTouch();
    else releaseTouch();
    runFrames(1);
    ASSERT_FALSE(reveal->finish) << "frame " << frame;
    ASSERT_EQ(reveal->raw_image->color, colors::Black);
    ASSERT_FALSE(reveal->panelSkarmer->activeSelf());
    ASSERT_EQ(engine.activeSceneName(), "Stage");
  }
  const Vec3 scale = reveal->raw_image->object().transform().localScale();
  EXPECT_GT(scale.x, 5.0f);
  EXPECT_NEAR(scale.x, 5.00000095f, 1e-5f);
  EXPECT_EQ(scale.z, 0.0f);
  // Eighty turns of 0.7853481 rad about the downward axis: ten full turns less about 0.23
  // degrees, so the stage ends almost facing as it began, and stays where it stood.
  const Vec3 forward = reveal->skarmer->transform().forward();
  const float expected = std::fmod(80 * 0.7853481f, 2 * 3.14159265f);
  const Vec3 turned = angleAxis(glm::degrees(expected), {0, -1, 0}) * (startRotation * axis::Forward);
  EXPECT_NEAR(forward.x, turned.x, 1e-3f);
  EXPECT_NEAR(forward.z, turned.z, 1e-3f);
  EXPECT_NEAR(angleBetween(forward, axis::Forward), 0.23f, 0.05f);
  EXPECT_EQ(reveal->skarmer->transform().position(), Vec3(0, 0, 3));
  EXPECT_EQ(reveal->nameSkarmer->text, u"");

  runFrames(1);
  EXPECT_TRUE(reveal->finish);
  EXPECT_EQ(reveal->raw_image->color, colors::White);
  EXPECT_TRUE(reveal->panelSkarmer->activeSelf());
  EXPECT_TRUE(reveal->Ten->activeSelf());
  EXPECT_EQ(reveal->nameSkarmer->text, u"Ravik");
  EXPECT_EQ(reveal->raw_image->object().transform().localScale(), scale) << "no growth after completion";

  // Completion repeats every frame and keeps what it set.
  reveal->nameSkarmer->text = u"changed";
  runFrames(10);
  EXPECT_EQ(reveal->nameSkarmer->text, u"Ravik");
  EXPECT_TRUE(reveal->newSkarmer->getComponent<Animator>()->getBool("Win"));
  EXPECT_EQ(engine.activeSceneName(), "Stage");
  holdTouch();
  EXPECT_TRUE(reachesScene("ShopScene", 3));
}

TEST_F(Reveal, ATouchHeldOnTheCompletionFrameLeavesAtOnce) {
  enter(u"Nebb");
  runFrames(80);
  EXPECT_FALSE(reveal->finish);
  holdTouch();
  runFrames(1);
  EXPECT_EQ(engine.activeSceneName(), "ShopScene");
}

TEST_F(Reveal, StoresNothing) {
  enter(u"Zuda");
  const auto before = store->entries().size();
  runFrames(90);
  EXPECT_EQ(store->entries().size(), before);
}

}  // namespace
}  // namespace skarm::test
