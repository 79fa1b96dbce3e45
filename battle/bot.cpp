#include "battle/bot.h"

#include <algorithm>

#include "platform/anim/animator.h"
#include "platform/engine/fields.h"
#include "platform/physics/character_controller.h"

namespace skarm {

namespace {

// GetDistance's rule from a given place: no other, or one that is being destroyed, is as far as
// anything can be.
float distanceFrom(Vec3 here, const Object* other) {
  if (!other || other->isDestroyed()) return Bot::kMissingDistance;
  return glm::distance(here, other->transform().position());
}

}  // namespace

void Bot::start() {
  if (!skarmers.empty()) {
    const int i = engine().random().range(0, static_cast<int>(skarmers.size()));
    skarmer = skarmers[static_cast<size_t>(i)];
  }
  minimalDistance = detectionDistance;
  if (skarmer) {
    skarmer->setActive(true);
    characterController = skarmer->getComponent<CharacterController>();
    characterAnimator = skarmer->getComponent<Animator>();
  }
  player = engine().findWithTag("Player");
  tempObjects.clear();
  objects.clear();
  attack = object().getComponent<Attack>();
  nearestObject = nullptr;
  grid_ = &BotGrid::of(engine());
}

void Bot::update() {
  nearestObject = searchCandidates();
  const float d = GetDistance(nearestObject.get());
  minimalDistance = d;
  // No target, or only the remembered one that has since been switched off: roam instead of
  // standing still or guarding a fallen fighter, and look again next frame with the whole
  // detection range open (a missing target measures as farther than anything).
  if (!nearestObject || !nearestObject->activeInHierarchy()) {
    minimalDistance = kMissingDistance;
    roam();
    return;
  }
  hasRoamPoint = false;
  turnAndWalk(nearestObject->transform().position());
  // The draw stays before the readiness check: the random sequence, and with it the battle,
  // must not depend on it. A routine that would end at once is not worth its frame and slot,
  // which a crowd in range otherwise pays for in a fifth of its frames.
  if (d <= kAttackDistance && engine().random().range(0, 10) >= 8 && attack && attack->readyToFire()) {
    attack->startRoutine(attack->Damage());
  }
}

void Bot::visitFields(FieldVisitor& v) {
  v.field("characterController", characterController);
  v.field("characterAnimator", characterAnimator);
  v.field("skarmers", skarmers);
  v.field("stayAtDistance", stayAtDistance);
  v.field("detectionDistance", detectionDistance);
  v.field("speed", speed);
  v.field("tempNearestObject", tempNearestObject);
  v.field("nearestObject", nearestObject);
  v.field("minimalDistance", minimalDistance);
  v.field("tempObjects", tempObjects);
  v.field("objects", objects);
  v.field("skarmer", skarmer);
  v.field("player", player);
  v.field("attack", attack);
  v.field("roamCentre", roamCentre);
  v.field("roamRadius", roamRadius);
  v.field("roamPoint", roamPoint);
  v.field("hasRoamPoint", hasRoamPoint);
}

void Bot::GetObjects() {
  tempObjects.clear();
  objects.clear();
  for (Object* o : engine().findAllWithTag("Objects")) tempObjects.emplace_back(o);
  for (Object* o : engine().findAllWithTag("Bot")) {
    if (o != &object()) tempObjects.emplace_back(o);
  }
  tempObjects.push_back(player);
  for (const Ref<Object>& o : tempObjects) {
    if (o && o->activeSelf()) objects.push_back(o);
  }
}

Object* Bot::GetNearestObject() {
  // Not the nearest: the last candidate that is no farther than the current target was,
  // so the player (last in the list) is preferred, and nothing qualifying keeps the old one.
  for (const Ref<Object>& candidate : objects) {
    if (CheckDistance(GetDistance(candidate.get()))) tempNearestObject = candidate;
  }
  return tempNearestObject.get();
}

Object* Bot::searchCandidates() {
  // GetObjects and GetNearestObject in one walk, without their lists. The candidates and
  // their order are GetObjects' ("Objects", the other bots, the player; active ones only),
  // and the test is GetNearestObject's, whose bound does not change during the walk: the last
  // qualifying candidate wins. So of the bots only the last one in tag order that qualifies
  // matters, and the grid gives it from the bots standing near, since none farther than the
  // bound qualifies.
  Object* found = nullptr;
  // GetDistance with the bot's own place looked up once: nothing moves during the walk.
  const Vec3 here = object().transform().position();
  auto qualifies = [&](const Object* candidate) { return CheckDistance(distanceFrom(here, candidate)); };
  for (Object* o : engine().taggedObjects("Objects"))
    if (o->activeInHierarchy() && qualifies(o)) found = o;
  const float reach = std::min(minimalDistance, detectionDistance);
  if (grid_) {
    const int last = grid_->lastPassing(engine(), object(), here, reach, qualifies);
    if (last >= 0) found = engine().taggedObjects("Bot")[static_cast<size_t>(last)];
  } else {
    for (Object* o : engine().taggedObjects("Bot"))
      if (o != &object() && o->activeInHierarchy() && qualifies(o)) found = o;
  }
  if (Object* p = player.get(); p && p->activeSelf() && qualifies(p)) found = p;
  if (found) tempNearestObject = found;
  return tempNearestObject.get();
}

float Bot::GetDistance(const Object* other) const { return distanceFrom(object().transform().position(), other); }

bool Bot::CheckDistance(float distance) const { return distance <= minimalDistance && distance <= detectionDistance; }

void Bot::turnAndWalk(Vec3 goal) {
  Transform& t = object().transform();
  const float dt = engine().deltaTime();
  const Vec3 position = t.position();
  const Vec3 toGoal = goal - position;
  // Standing on the goal leaves no direction to face; keep the current one.
  if (toGoal != Vec3{0.0f, 0.0f, 0.0f}) {
    t.setRotation(slerp(t.rotation(), lookRotation(toGoal), dt * kTurnRate));
  }
  if (position != goal) {
    t.setPosition(moveTowards(position, goal, dt * speed));
    if (grid_) grid_->moved(*this, t.position());
    setMove(true);
  } else {
    setMove(false);
  }
}

void Bot::roam() {
  const Vec3 position = object().transform().position();
  if (!hasRoamPoint || position == roamPoint) {
    Random& random = engine().random();
    roamPoint = {roamCentre.x + random.range(-roamRadius, roamRadius), position.y,
                 roamCentre.z + random.range(-roamRadius, roamRadius)};
    hasRoamPoint = true;
  }
  turnAndWalk(roamPoint);
}

void Bot::setMove(bool moving) {
  if (characterAnimator) characterAnimator->setBool("Move", moving);
}

}  // namespace skarm
