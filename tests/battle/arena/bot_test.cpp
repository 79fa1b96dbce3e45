#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <random>
#include <string>

#include "battle/attack.h"
#include "battle/bot.h"
#include "battle/projectile.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"

namespace skarm {
namespace {

class Bots : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    shot = &engine.createTemplate("Shot");
    shot->addComponent<Projectile>();
  }

  // A bot fighter wearing one of `models` inactive models, each with an animator.
  Bot& bot(const char* name, Vec3 at, int models = 1) {
    Object& o = engine.createObject(name);
    o.setTag("Bot");
    o.transform().setPosition(at);
    Attack& a = o.addComponent<Attack>();
    a.projectileTemplate = shot;
    Bot& b = o.addComponent<Bot>();
    b.detectionDistance = 10.0f;
    b.speed = 3.0f;
    for (int i = 0; i < models; ++i) {
      Object& m = engine.createObject("model" + std::to_string(i), &o);
      m.addComponent<Animator>();
      m.setActive(false);
      b.skarmers.emplace_back(&m);
    }
    return b;
  }
  Object& tagged(const char* name, const char* tag, Vec3 at) {
    Object& o = engine.createObject(name);
    o.setTag(tag);
    o.transform().setPosition(at);
    return o;
  }
  static bool moving(const Bot& b) { return b.characterAnimator && b.characterAnimator->getBool("Move"); }

  Engine engine;
  Object* shot;
};

TEST_F(Bots, CandidatesAreObjectsThenOtherBotsThenThePlayer) {
  Object& player = tagged("Player", "Player", {0, 0, 50});
  Bot& me = bot("Me", {0, 0, 0});
  Object& crate = tagged("Crate", "Objects", {1, 0, 0});
  Bot& other = bot("Other", {2, 0, 0});
  Object& hidden = tagged("Hidden", "Objects", {3, 0, 0});
  Object& barrel = tagged("Barrel", "Objects", {4, 0, 0});
  engine.step();
  hidden.setActive(false);
  me.GetObjects();
  const std::vector<Ref<Object>> expected{&crate, &barrel, &other.object(), &player};
  EXPECT_EQ(me.objects, expected);
  EXPECT_EQ(me.tempObjects, expected);
  // A player switched off after the start stays in the raw list only.
  player.setActive(false);
  me.GetObjects();
  EXPECT_EQ(me.tempObjects.back(), &player);
  EXPECT_EQ(me.objects.size(), 3u);
}

TEST_F(Bots, AMissingPlayerIsFilteredOut) {
  Bot& me = bot("Me", {0, 0, 0});
  Bot& other = bot("Other", {2, 0, 0});
  engine.step();
  EXPECT_FALSE(me.player);
  me.GetObjects();
  ASSERT_EQ(me.tempObjects.size(), 2u);
  EXPECT_FALSE(me.tempObjects.back());
  EXPECT_EQ(me.objects, std::vector<Ref<Object>>{&other.object()});
  EXPECT_EQ(me.GetDistance(nullptr), 4294967296.0f);
}

// The frame's search walks the shared tag lists; whatever the field looks like, it must pick
// what GetObjects followed by GetNearestObject picks, frame after frame.
TEST_F(Bots, TheFramesSearchPicksWhatTheCandidateListsPick) {
  Object& player = tagged("Player", "Player", {0, 0, 4});
  Object& hall = engine.createObject("Hall");
  std::vector<Bot*> bots;
  // Standing bots, so that a bot's search sees the same places before the frame as in it.
  for (int i = 0; i < 6; ++i) {
    bots.push_back(&bot(("Bot" + std::to_string(i)).c_str(), {1.5f * static_cast<float>(i), 0, 0}));
    bots.back()->speed = 0;
  }
  for (int i = 0; i < 6; ++i) tagged(("Crate" + std::to_string(i)).c_str(), "Objects", {static_cast<float>(i), 0, 2});
  Object& inHall = tagged("InHall", "Objects", {0, 0, 1});
  inHall.setParent(&hall);
  bots[4]->object().setParent(&hall);
  engine.step();
  for (int frame = 0; frame < 40; ++frame) {
    // Things come and go: a hall switched off with what is inside, a bot switched off, the
    // player hidden, a crate retagged.
    if (frame == 5) hall.setActive(false);
    if (frame == 10) bots[1]->object().setActive(false);
    if (frame == 15) player.setActive(false);
    if (frame == 20) engine.findWithTag("Objects")->setTag("Untagged");
    if (frame == 25) hall.setActive(true);
    if (frame == 30) player.setActive(true);
    std::vector<Ref<Object>> expected;
    for (Bot* b : bots) {
      if (!b->object().activeInHierarchy()) continue;
      b->GetObjects();
      const Ref<Object> before = b->tempNearestObject;
      expected.emplace_back(b->GetNearestObject());
      b->tempNearestObject = before;
    }
    engine.step();
    size_t i = 0;
    for (Bot* b : bots) {
      if (!b->object().activeInHierarchy()) continue;
      EXPECT_EQ(b->nearestObject, expected[i++]) << "frame " << frame << ", " << b->object().name();
    }
  }
}

// Runs just before its bot's update, in the same frame and with the field as the bot will see
// it: what the written search (GetObjects, then GetNearestObject) picks at that moment.
class SearchWitness : public ComponentOf<SearchWitness> {
 public:
  static constexpr const char* kTypeName = "SearchWitness";
  Bot* bot = nullptr;
  Ref<Object> picked;
  uint64_t frame = 0;
  void update() override {
    if (!bot || !bot->isActiveAndEnabled()) return;
    bot->GetObjects();
    const Ref<Object> before = bot->tempNearestObject;
    picked = bot->GetNearestObject();
    bot->tempNearestObject = before;
    frame = engine().frameCount();
  }
};

// Walks a little every frame in its update, as a chaser does: tagged like a bot, placed by
// something other than a Bot.
class Drifter : public ComponentOf<Drifter> {
 public:
  static constexpr const char* kTypeName = "Drifter";
  Vec3 step{0.2f, 0, -0.1f};
  void update() override { object().transform().translate(step, Space::World); }
};

// A random crowd: bots all over a field of random size, moving at random speeds with sights
// about the crowd's own (now and then unbounded), a few under a drifting hall, crates, a
// drifting player and a drifting chaser tagged like a bot.
class RandomCrowd {
 public:
  explicit RandomCrowd(unsigned seed) : rng_(seed) {
    engine.setLogSink([](const std::string&) {});
    shot_ = &engine.createTemplate("Shot");
    shot_->addComponent<Projectile>();
    side_ = uniform(8, 120);
    sight_ = uniform(0.5f, side_ / 4);
    player_ = &engine.createObject("Player");
    player_->setTag("Player");
    player_->transform().setPosition(spot());
    player_->addComponent<Drifter>().step = {uniform(-0.2f, 0.2f), 0, uniform(-0.2f, 0.2f)};
    hall_ = &engine.createObject("Hall");
    hall_->addComponent<Drifter>().step = {0.05f, 0, 0.05f};
    for (int i = std::uniform_int_distribution<int>(2, 150)(rng_); i > 0; --i) addBot(chance(0.05f) ? hall_ : nullptr);
    for (int i = std::uniform_int_distribution<int>(0, 12)(rng_); i > 0; --i) {
      Object& crate = engine.createObject("Crate");
      crate.setTag("Objects");
      crate.transform().setPosition(spot());
    }
    Object& chaser = engine.createObject("Chaser");
    chaser.setTag("Bot");
    chaser.transform().setPosition(spot());
    chaser.addComponent<Drifter>();
  }

  // Between frames: fighters fall and come back, one is retagged, one destroyed, one added.
  void shake() {
    for (SearchWitness* w : witnesses)
      if (chance(0.02f)) w->object().setActive(!w->object().activeSelf());
    if (chance(0.1f)) witnesses[rng_() % witnesses.size()]->object().setTag(chance(0.5f) ? "Untagged" : "Bot");
    if (chance(0.05f)) player_->setActive(!player_->activeSelf());
    if (chance(0.1f)) addBot(nullptr);
    if (chance(0.05f)) {
      SearchWitness* gone = witnesses[rng_() % witnesses.size()];
      std::erase(witnesses, gone);
      engine.destroy(gone->object());
    }
  }

  Engine engine;
  std::vector<SearchWitness*> witnesses;

 private:
  float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng_); }
  bool chance(float p) { return uniform(0, 1) < p; }
  Vec3 spot() { return {uniform(-side_ / 2, side_ / 2), uniform(0, 2), uniform(-side_ / 2, side_ / 2)}; }
  void addBot(Object* parent) {
    Object& o = engine.createObject("Bot" + std::to_string(witnesses.size()), parent);
    o.setTag("Bot");
    o.transform().setPosition(spot());
    SearchWitness& w = o.addComponent<SearchWitness>();
    Attack& a = o.addComponent<Attack>();
    a.projectileTemplate = shot_;
    Bot& b = o.addComponent<Bot>();
    // Some run a cell's width or more in a frame.
    b.detectionDistance = chance(0.05f) ? std::numeric_limits<float>::infinity() : sight_ * uniform(0.7f, 1.3f);
    b.speed = chance(0.2f) ? 0 : uniform(0.5f, 30 * sight_);
    b.roamCentre = spot();
    b.roamRadius = uniform(1, side_);
    w.bot = &b;
    witnesses.push_back(&w);
  }

  std::mt19937 rng_;
  float side_ = 0, sight_ = 0;
  Object* shot_ = nullptr;
  Object* player_ = nullptr;
  Object* hall_ = nullptr;
};

// The frame's search looks only at the bots near (a grid of where they stand); over many
// random crowds, moving, coming and going, it must pick exactly what the written search picks
// at the same moment of the frame.
TEST(BotSearch, TheGridPicksWhatTheWrittenSearchPicksInRandomCrowds) {
  int compared = 0, picksOfABot = 0;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE("crowd " + std::to_string(seed));
    RandomCrowd crowd(seed);
    crowd.engine.step();
    for (int frame = 0; frame < 40; ++frame) {
      crowd.shake();
      crowd.engine.step();
      for (SearchWitness* w : crowd.witnesses) {
        if (w->frame != crowd.engine.frameCount() - 1) continue;  // did not run this frame
        ASSERT_EQ(w->bot->nearestObject, w->picked) << "frame " << frame << ", " << w->object().name();
        ++compared;
        if (w->picked && w->picked->compareTag("Bot")) ++picksOfABot;
      }
    }
  }
  // The crowds did test something: many searches, a good part of them ending on another bot.
  EXPECT_GT(compared, 20000);
  EXPECT_GT(picksOfABot, compared / 4);
}

TEST_F(Bots, TheFirstTargetIsThePlayerEvenWhenABotIsNearer) {
  Object& player = tagged("Player", "Player", {0, 0, 8});
  Bot& me = bot("Me", {0, 0, 0});
  me.speed = 0;
  bot("Near", {0, 0, 1}).speed = 0;
  engine.step();  // starts, then the first frame's search
  EXPECT_EQ(me.nearestObject, &player);
  EXPECT_NEAR(me.minimalDistance, 8.0f, 1e-4f);
  EXPECT_TRUE(me.CheckDistance(8.0f));
  EXPECT_FALSE(me.CheckDistance(8.5f));
}

TEST_F(Bots, TheSearchKeepsTheLastQualifyingCandidateNotTheNearest) {
  Object& player = tagged("Player", "Player", {0, 0, 40});  // out of sight
  Bot& me = bot("Me", {0, 0, 0});
  Object& a = tagged("A", "Objects", {0, 0, 2});
  Object& b = tagged("B", "Objects", {0, 0, 6});
  engine.step();
  me.GetObjects();
  me.minimalDistance = 7.0f;
  EXPECT_EQ(me.GetNearestObject(), &b);  // later in the list, though farther
  me.minimalDistance = 3.0f;
  EXPECT_EQ(me.GetNearestObject(), &a);
  me.minimalDistance = 1.0f;
  EXPECT_EQ(me.GetNearestObject(), &a);  // nothing qualifies: the remembered one
  (void)player;
}

TEST_F(Bots, ATargetWalkingAwayStaysTheTarget) {
  Object& player = tagged("Player", "Player", {0, 0, 5});
  Bot& me = bot("Me", {0, 0, 0});
  me.speed = 1.0f;
  engine.step();
  engine.step();
  ASSERT_EQ(me.nearestObject, &player);
  // The player runs off, beyond the detection distance, faster than the bot follows.
  for (int i = 0; i < 120; ++i) {
    player.transform().translate({0, 0, 0.3f}, Space::World);
    engine.step();
    ASSERT_EQ(me.nearestObject, &player) << "frame " << i;
  }
  EXPECT_GT(me.minimalDistance, me.detectionDistance);
  EXPECT_GT(me.object().transform().position().z, 1.5f);  // still following
  EXPECT_TRUE(moving(me));
}

TEST_F(Bots, TurnsAndWalksStraightAtTheTargetScaledByFrameTime) {
  Object& player = tagged("Player", "Player", {0, 3, 6});
  Bot& me = bot("Me", {0, 0, 0});
  me.speed = 6.0f;
  const Quat before = me.object().transform().rotation();
  engine.step();
  const Vec3 p = me.object().transform().position();
  EXPECT_NEAR(glm::length(p), 6.0f / 60.0f, 1e-4f);  // speed * frame time, height included
  EXPECT_NEAR(glm::dot(glm::normalize(p), glm::normalize(Vec3(0, 3, 6))), 1.0f, 1e-4f);
  const Quat aim = lookRotation(player.transform().position() - Vec3(0, 0, 0));
  const Quat expected = slerp(before, aim, 10.0f / 60.0f);
  EXPECT_NEAR(std::abs(glm::dot(me.object().transform().rotation(), expected)), 1.0f, 1e-4f);
  EXPECT_TRUE(moving(me));
}

TEST_F(Bots, ABotOnItsTargetStandsStill) {
  tagged("Player", "Player", {3, 0, 3});
  Bot& me = bot("Me", {3, 0, 3});
  engine.step();
  engine.step();
  EXPECT_EQ(me.object().transform().position(), Vec3(3, 0, 3));
  EXPECT_FALSE(moving(me));
  EXPECT_EQ(me.minimalDistance, 0.0f);
}

TEST_F(Bots, AttacksOnlyWithinTwoAndAHalfUnitsAboutOneFrameInFive) {
  struct Case {
    float distance;
    int minAttacks, maxAttacks;
  };
  for (const Case& c : {Case{2.5f, 15, 60}, Case{2.51f, 0, 0}, Case{1.0f, 15, 60}}) {
    SCOPED_TRACE(c.distance);
    Engine e;
    Object& s = e.createTemplate("Shot");
    s.addComponent<Projectile>();
    Object& player = e.createObject("Player");
    player.setTag("Player");
    player.transform().setPosition({c.distance, 0, 0});
    Object& o = e.createObject("Me");
    o.setTag("Bot");
    Attack& a = o.addComponent<Attack>();
    a.projectileTemplate = &s;
    Bot& b = o.addComponent<Bot>();
    b.detectionDistance = 10.0f;
    b.speed = 0.0f;          // stays at the distance under test
    a.reloadingTime = 3.0f;  // no charge comes back while we count
    Object& m = e.createObject("model", &o);
    m.setActive(false);
    b.skarmers.emplace_back(&m);
    e.step();
    int attacks = 0;
    for (int i = 0; i < 170; ++i) {
      a.canAttack = true;  // every frame's chance counts, whatever the charges
      a._attackCount = a.maxAttackCount;
      e.step();
      if (a._attackCount < a.maxAttackCount) ++attacks;
    }
    EXPECT_GE(attacks, c.minAttacks);
    EXPECT_LE(attacks, c.maxAttacks);
  }
}

TEST_F(Bots, EachModelIsWornAboutEquallyAndOnlyTheChosenOneShows) {
  std::vector<Bot*> bots;
  for (int i = 0; i < 300; ++i) bots.push_back(&bot("B", {static_cast<float>(i) * 100, 0, 0}, 3));
  engine.step();
  std::array<int, 3> worn{};
  for (Bot* b : bots) {
    int shown = 0;
    for (size_t i = 0; i < b->skarmers.size(); ++i) {
      if (b->skarmers[i]->activeSelf()) {
        ++shown;
        ++worn[i];
        EXPECT_EQ(b->skarmer, b->skarmers[i]);
        EXPECT_EQ(b->characterAnimator.get(), b->skarmers[i]->getComponent<Animator>());
      }
    }
    EXPECT_EQ(shown, 1);
  }
  for (int w : worn) {
    EXPECT_GT(w, 70);
    EXPECT_LT(w, 130);
  }
}

TEST_F(Bots, WithoutATargetItRoamsWithoutAttackingAndLooksAgain) {
  Bot& me = bot("Me", {50, 0, 50});
  Attack& a = *me.object().getComponent<Attack>();
  engine.step();
  std::vector<Vec3> path;
  for (int i = 0; i < 60; ++i) {
    engine.step();
    path.push_back(me.object().transform().position());
    ASSERT_FALSE(me.nearestObject);
    ASSERT_EQ(a._attackCount, a.maxAttackCount);
  }
  EXPECT_GT(glm::distance(path.front(), path.back()), 2.0f);
  EXPECT_TRUE(moving(me));
  EXPECT_EQ(path.back().y, 0.0f);
  // A player turning up in sight is the target at the next frame.
  Object& player = tagged("Player", "Player", path.back() + Vec3(4, 0, 0));
  me.player = &player;
  engine.step();
  EXPECT_EQ(me.nearestObject, &player);
}

TEST_F(Bots, AFallenTargetIsNotGuardedForever) {
  Bot& me = bot("Me", {0, 0, 0});
  me.speed = 30.0f;
  Bot& victim = bot("Victim", {0, 0, 3});
  victim.speed = 0;
  Object& player = tagged("Player", "Player", {0, 0, 9.5f});
  engine.step();
  // The player is out of reach at first; the victim is found and reached.
  me.detectionDistance = 5.0f;
  me.roamCentre = {0, 0, 12};  // roaming leads past the player
  me.roamRadius = 1.0f;
  for (int i = 0; i < 30; ++i) engine.step();
  ASSERT_EQ(me.nearestObject, &victim.object());
  ASSERT_LT(glm::distance(me.object().transform().position(), victim.object().transform().position()), 0.01f);
  victim.object().setActive(false);
  // Standing on the fallen bot nothing would ever be as near again; it walks off instead and
  // takes the next fighter that comes in sight.
  int frames = 0;
  while (me.nearestObject != &player && frames < 600) {
    engine.step();
    ++frames;
  }
  EXPECT_EQ(me.nearestObject, &player);
}

}  // namespace
}  // namespace skarm
