// A computer-controlled fighter: picks a target every frame, turns to it, walks at it and
// attacks it now and then from close by.
#pragma once

#include <vector>

#include "battle/attack.h"
#include "battle/bot_grid.h"
#include "platform/engine/engine.h"

namespace skarm {

class CharacterController;
class Animator;

class Bot : public ComponentOf<Bot> {
 public:
  static constexpr const char* kTypeName = "Bot";
  static constexpr float kAttackDistance = 2.5f;
  static constexpr float kTurnRate = 10.0f;
  // What GetDistance gives for a missing object: farther than anything in a battle.
  static constexpr float kMissingDistance = 4294967296.0f;

  Ref<CharacterController> characterController;  // kept, not used for movement
  Ref<Animator> characterAnimator;
  std::vector<Ref<Object>> skarmers;  // models the bot can wear; at least one
  float stayAtDistance = 5.0f;        // not read by the bot logic
  float detectionDistance = 10.0f;
  float speed = 3.0f;  // units per second
  Ref<Object> tempNearestObject;
  Ref<Object> nearestObject;
  float minimalDistance = 0.0f;
  // The candidate lists as GetObjects builds them; the frame's own search walks the shared
  // tag lists instead (searchCandidates), so these hold what the last GetObjects call found.
  std::vector<Ref<Object>> tempObjects;
  std::vector<Ref<Object>> objects;
  Ref<Object> skarmer;
  Ref<Object> player;
  Ref<Attack> attack;

  // A frame without a living target: the bot walks toward a random point of the square
  // roamCentre +- roamRadius (x and z) instead of standing still, so that no battle stalls.
  Vec3 roamCentre{30.0f, 0.0f, 30.0f};
  float roamRadius = 25.0f;
  Vec3 roamPoint{0.0f, 0.0f, 0.0f};
  bool hasRoamPoint = false;

  void start() override;
  void update() override;
  void visitFields(FieldVisitor& v) override;

  void GetObjects();
  Object* GetNearestObject();
  float GetDistance(const Object* other) const;
  bool CheckDistance(float distance) const;

 private:
  // The frame's target search: GetObjects followed by GetNearestObject, without the lists.
  Object* searchCandidates();
  void turnAndWalk(Vec3 goal);
  void roam();
  void setMove(bool moving);

  // The engine's grid of bots, and this bot's entry in it (see BotGrid).
  BotGrid* grid_ = nullptr;
  uint64_t gridGeneration_ = 0;
  uint32_t gridEntry_ = 0;
  friend class BotGrid;
};

}  // namespace skarm
