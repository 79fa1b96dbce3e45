// Chasers: scripted opponents that run after the character the player chose, and away from it
// near two reference objects. AIBot, AIZuda and AINilo share everything here and differ only
// in their ChaserTable.
#pragma once

#include <cstdint>
#include <string>

#include "battle/model_choice.h"
#include "core/utils_my.h"
#include "platform/anim/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/object.h"
#include "platform/engine/ref.h"

namespace skarm {

// What sets the three chaser classes apart: how far above the chaser it aims when fleeing near
// each reference object, and whether it writes that aim point to the console.
struct ChaserTable {
  float h1;
  bool logsReference1;
  float h2;
  bool logsReference2;
};

class Chaser : public Component {
 public:
  // The height every move ends at, as a local height (a world height for a chaser at the top
  // of the scene).
  static constexpr float kPlateauHeight = 1114.675f;

  Ref<Object> player;
  Ref<Object> bot1;
  Ref<Object> bot2;
  int32_t dist = 0;
  Ref<Object> oponent;
  float speedRotation = 0;
  float speedMove = 0;
  ModelChoice models;  // the fields named as the battle identifiers
  Ref<Animator> ch_animator;
  UtilsMy utils;

  void start() override;
  void update() override;
  void visitFields(FieldVisitor& v) override;

  virtual const ChaserTable& table() const = 0;
  // The model field for a stored battle identifier; nullptr when none matches exactly.
  Ref<Object>* modelFor(std::u16string_view id);

 private:
  void setMove(bool moving);
};

// "(x.xx, y.yy, z.zz)", the way vectors appear in the console.
std::string vectorText(Vec3 v);

// A chaser ready for a battle scene. `body` should be a scene root standing on the plateau:
// it is the chaser's `oponent` and carries its animator. The thirteen model fields are the
// children of `models` named after the battle identifiers (as buildCharacterModel names them).
struct ChaserSetup {
  Object* target = nullptr;  // the editor's `player`, kept when the stored choice matches none
  Object* bot1 = nullptr;
  Object* bot2 = nullptr;
  Object* models = nullptr;
  int32_t dist = 25;
  float speedRotation = 3.0f;
  float speedMove = 5.0f;
};
void setUpChaser(Chaser& chaser, const ChaserSetup& setup);

template <class T>
T& addChaser(Object& body, const ChaserSetup& setup) {
  if (!body.getComponent<Animator>()) body.addComponent<Animator>();
  T& chaser = body.addComponent<T>();
  setUpChaser(chaser, setup);
  chaser.oponent = Ref<Object>(&body);
  return chaser;
}

}  // namespace skarm
