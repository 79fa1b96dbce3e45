#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "battle/attack.h"
#include "battle/health.h"
#include "battle/projectile.h"
#include "platform/engine/engine.h"

namespace skarm {
namespace {

// A fighter with an attack whose projectile template sits at a known local offset.
class Attacks : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    projectile = &engine.createTemplate("Projectile");
    projectile->transform().setLocalPosition(kTemplateOffset);
    projectile->addComponent<Projectile>();
    fighter = &engine.createObject("Fighter");
    fighter->transform().setPosition({10, 0, 10});
    attack = &fighter->addComponent<Attack>();
    attack->projectileTemplate = projectile;
    attack->damage = 40;
  }

  std::vector<Projectile*> projectiles() const { return fighter->getComponentsInChildren<Projectile>(); }

  // Presses the attack after each of `frames` frames, as a button between frames would; gives
  // the frames (counted from 1 at scene start) after which an attack began.
  std::vector<int> pressEveryFrame(int frames) {
    std::vector<int> began;
    for (int i = 0; i < frames; ++i) {
      engine.step();
      const int before = attack->_attackCount;
      attack->EasyDamage();
      if (attack->_attackCount < before) began.push_back(static_cast<int>(engine.frameCount()));
    }
    return began;
  }

  static constexpr Vec3 kTemplateOffset{1.0f, -5.0f, -7.0f};
  Engine engine;
  Object* projectile;
  Object* fighter;
  Attack* attack;
};

// The reloads as written: a Reload routine begun on the attack at every frame's update.
class ReloadEveryFrame : public ComponentOf<ReloadEveryFrame> {
 public:
  static constexpr const char* kTypeName = "ReloadEveryFrame";
  Attack* attack = nullptr;
  void update() override { attack->startRoutine(attack->Reload()); }
};

// The attack walks its reloads in one routine; charge for charge it must give back what a
// Reload routine a frame gives back, whatever the reload time, the spending, and the
// fighter being switched off and on (which ends the reloads under way).
TEST(AttackReloads, OneWalkGivesBackWhatARoutineAFrameGivesBack) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    Engine engine;
    engine.setLogSink([](const std::string&) {});
    auto fighter = [&](const char* name) -> Object& {
      Object& o = engine.createObject(name);
      o.addComponent<Attack>().maxAttackCount = 5;
      return o;
    };
    Object& walked = fighter("Walked");
    Object& written = fighter("Written");
    Attack& a = *walked.getComponent<Attack>();
    Attack& b = *written.getComponent<Attack>();
    b.enabled = false;  // its own update would walk reloads too; the routines stand in
    written.addComponent<ReloadEveryFrame>().attack = &b;
    engine.step();
    b._attackCount = a._attackCount;
    for (int frame = 0; frame < 900; ++frame) {
      if (chance(0.01)) a.reloadingTime = b.reloadingTime = std::uniform_real_distribution<float>(0.0f, 1.5f)(rng);
      if (chance(0.1) && a._attackCount > 0) {
        --a._attackCount;
        --b._attackCount;
      }
      if (chance(0.01)) {
        walked.setActive(!walked.activeSelf());
        written.setActive(walked.activeSelf());
      }
      if (chance(0.01) && walked.activeSelf()) {  // off and straight back on: the reloads end all the same
        for (Object* o : {&walked, &written}) {
          o->setActive(false);
          o->setActive(true);
        }
      }
      engine.step();
      ASSERT_EQ(a._attackCount, b._attackCount) << "frame " << frame;
    }
  }
}

TEST_F(Attacks, OneAttackPlacesItsProjectilesOnTheFighter) {
  engine.step();
  EXPECT_EQ(attack->_attackCount, 3);
  attack->EasyDamage();
  EXPECT_EQ(attack->_attackCount, 2);
  EXPECT_FALSE(attack->canAttack);
  const auto shots = projectiles();
  ASSERT_EQ(shots.size(), 5u);
  for (Projectile* p : shots) {
    EXPECT_EQ(&p->object().parent()->transform(), &fighter->transform());
    EXPECT_EQ(p->Damage, 40);
    const Vec3 local = p->object().transform().localPosition() - kTemplateOffset;
    EXPECT_GE(local.x, -2.0f);
    EXPECT_LE(local.x, 4.0f);
    EXPECT_GE(local.y, 4.0f);
    EXPECT_LE(local.y, 7.0f);
    EXPECT_GE(local.z, 7.0f);
    EXPECT_LE(local.z, 11.0f);
    const Vec3 scale = p->object().transform().localScale();
    EXPECT_EQ(scale.x, 2.0f);
    EXPECT_EQ(scale.z, 2.0f);
    EXPECT_GE(scale.y, 2.0f);
    EXPECT_LE(scale.y, 3.0f);
  }
  // They ride with the fighter.
  const Vec3 before = shots[0]->object().transform().position();
  fighter->transform().translate({0, 0, 3}, Space::World);
  EXPECT_FLOAT_EQ(shots[0]->object().transform().position().z, before.z + 3);
}

TEST_F(Attacks, ProjectileCountFollowsTheFieldAndZeroStillSpendsACharge) {
  for (int count : {1, 20, 0, -1}) {
    SCOPED_TRACE(count);
    Engine e;
    Object& p = e.createTemplate("P");
    p.addComponent<Projectile>();
    Attack& a = e.createObject("F").addComponent<Attack>();
    a.projectileTemplate = &p;
    a.projectilesCount = count;
    e.step();
    a.EasyDamage();
    EXPECT_EQ(a.object().getComponentsInChildren<Projectile>().size(), static_cast<size_t>(std::max(count, 0)));
    EXPECT_EQ(a._attackCount, 2);
  }
}

TEST_F(Attacks, ProjectilesLeaveAfterTheAttackDuration) {
  attack->attackDuration = 2;
  engine.step();
  attack->EasyDamage();
  int frames = 0;
  while (!projectiles().empty() && frames < 600) {
    engine.step();
    ++frames;
  }
  // Gone at the end of the frame that reaches two seconds after the press.
  EXPECT_GE(frames, 119);
  EXPECT_LE(frames, 121);
  EXPECT_TRUE(attack->_projectiles.size() == 5u);
}

TEST_F(Attacks, EarlyInTheSceneAnAttackBlocksTheNextUntilAChargeIsBack) {
  // The first reload routine ends one reloadingTime after scene start; until then only the
  // attack routine's own end (attackDuration + 1 s) could free the next attack.
  const auto began = pressEveryFrame(240);
  ASSERT_GE(began.size(), 3u);
  EXPECT_EQ(began[0], 1);
  EXPECT_GE(began[1], 60);  // about one second after scene start
  EXPECT_LE(began[1], 63);
  // Later a spent charge is back at the next frame: attacks every frame or two.
  const auto later = pressEveryFrame(60);
  EXPECT_GE(later.size(), 25u);
  EXPECT_LE(attack->_attackCount, attack->maxAttackCount);
}

TEST_F(Attacks, WithALongReloadTheAttackRoutineFreesTheNextAttack) {
  attack->reloadingTime = 3.0f;
  attack->attackDuration = 1;
  const auto began = pressEveryFrame(170);
  ASSERT_GE(began.size(), 2u);
  EXPECT_EQ(began[0], 1);
  // attackDuration + 1.0 s after the first press, before any reload has ended.
  EXPECT_GE(began[1], 120);
  EXPECT_LE(began[1], 123);
  EXPECT_EQ(attack->_attackCount, 1);
}

TEST_F(Attacks, NoChargeMeansNoAttack) {
  engine.step();
  attack->_attackCount = 0;
  attack->canAttack = true;
  attack->EasyDamage();
  EXPECT_TRUE(projectiles().empty());
  EXPECT_EQ(attack->_attackCount, 0);
  EXPECT_TRUE(attack->canAttack);
}

TEST_F(Attacks, ALaterAttackEndingTakesEveryProjectileOfTheFighter) {
  engine.step();
  attack->EasyDamage();
  // A second attack started half a second later, forced through.
  for (int i = 0; i < 30; ++i) engine.step();
  attack->canAttack = true;
  attack->EasyDamage();
  EXPECT_EQ(projectiles().size(), 10u);
  for (int i = 0; i < 31; ++i) engine.step();
  EXPECT_TRUE(projectiles().empty());  // the first routine cut the second one's short
}

TEST_F(Attacks, MissingTemplateSpendsTheChargeWithoutProjectiles) {
  attack->projectileTemplate = nullptr;
  engine.step();
  attack->EasyDamage();
  EXPECT_TRUE(projectiles().empty());
  EXPECT_EQ(attack->_attackCount, 2);
}

TEST(Projectiles, HitOneFighterOnceAndNeverTheAttacker) {
  Engine engine;
  Object& attacker = engine.createObject("Attacker");
  Health& own = attacker.addComponent<Health>();
  Object& shot = engine.createObject("Shot", &attacker);
  Projectile& p = shot.addComponent<Projectile>();
  p.Damage = 30;
  Object& first = engine.createObject("First");
  Health& h1 = first.addComponent<Health>();
  Object& second = engine.createObject("Second");
  Health& h2 = second.addComponent<Health>();
  Object& wall = engine.createObject("Wall");
  engine.step();
  ASSERT_TRUE(p.isAttacking);

  p.onTriggerStay(wall);      // nothing to hurt: stays armed
  p.onTriggerStay(attacker);  // its own attacker: never
  EXPECT_TRUE(p.isAttacking);
  EXPECT_EQ(own.hp, 100);
  p.onTriggerStay(first);
  p.onTriggerStay(second);
  p.onTriggerStay(first);
  EXPECT_EQ(h1.hp, 70);
  EXPECT_EQ(h2.hp, 100);
  EXPECT_FALSE(p.isAttacking);
  // Spent, it stops listening to stays, which could no longer hurt anyone.
  EXPECT_EQ(shot.triggerCalls() & kTriggerStay, 0);
}

}  // namespace
}  // namespace skarm
