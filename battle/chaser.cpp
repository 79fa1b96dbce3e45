/*
 * Drives an opponent's body from distances measured each frame: it runs at the target when that is
 * in range, away from the target when only a reference object is near, and otherwise stands still.
 * setUpChaser fills the fields, start() may then replace the target with the model matching the
 * stored choice, and update() turns, steps and levels the body.
 */
#include "battle/chaser.h"

#include <cstdio>
#include <utility>

#include "battle/model_choice.h"
#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/store/store_system.h"
#include "platform/text/utf.h"

namespace skarm {

std::string vectorText(Vec3 v) {
  auto one = [](float f) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(f));
    std::string s = buffer;
    // A tiny negative such as -0.001 prints as "-0.00"; dropping the sign makes it read as plain
    // zero.
    if (s == "-0.00") s = "0.00";
    return s;
  };
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of operator+ here.
  std::string text = "(";
  text.append(one(v.x)).append(", ").append(one(v.y)).append(", ").append(one(v.z)).append(")");
  return text;
}

Ref<Object>* Chaser::modelFor(std::u16string_view id) { return models.find(id); }

void Chaser::start() {
  StoredPrefs prefs(prefStore(engine()), utils);
  const std::u16string id = prefs.getString(keys::SkarmerBattle);
  engine().log(id);
  // A matching field the scene left empty would leave nothing to chase: the editor's target
  // stays then, as it does for an identifier outside the table.
  if (Ref<Object>* model = modelFor(id); model && *model) player = *model;
  ch_animator = object().getComponent<Animator>();
}

void Chaser::setMove(bool moving) {
  if (ch_animator) ch_animator->setBool("Move", moving);
}

void Chaser::update() {
  // Without its target or its body a chaser has nothing to run after or nothing to run with.
  if (!player || !oponent) {
    setMove(false);
    return;
  }
  const ChaserTable& t = table();
  const Vec3 p = object().transform().position();
  const float range = static_cast<float>(dist);
  auto inRange = [&](const Ref<Object>& other) {
    return other && glm::distance(p, other->transform().position()) < range;
  };
  Transform& body = oponent->transform();
  Vec3 dir;
  // The order is the priority: the target beats both reference objects, and bot1 beats bot2. An
  // object exactly dist away is already out of range.
  if (inRange(player)) {
    const Vec3 aim = player->transform().position();
    dir = aim - body.position();
  } else if (inRange(bot1)) {
    const Vec3 aim = body.position() + Vec3(0, t.h1, 0);
    if (t.logsReference1) engine().log(vectorText(aim));
    // Pointing from the target to the raised point makes the body flee: with the target at x 0 and
    // the body at x 4, dir.x is +4.
    dir = aim - player->transform().position();
  } else if (inRange(bot2)) {
    const Vec3 aim = body.position() + Vec3(0, t.h2, 0);
    if (t.logsReference2) engine().log(vectorText(aim));
    dir = aim - player->transform().position();
  } else {
    setMove(false);
    return;
  }
  const float dt = engine().deltaTime();
  // With speedRotation 3 and a frame of 0.02 s, this covers 0.06 of the remaining turn. The step
  // below follows the new facing, so the body curves toward dir.
  body.setRotation(slerp(body.rotation(), lookRotation(dir), speedRotation * dt));
  body.setPosition(body.position() + body.forward() * speedMove * dt);
  // Read after the step: when the body is the chaser's own object, x and z keep the movement and
  // only the height is reset.
  const Vec3 q = object().transform().position();
  body.setLocalPosition({q.x, kPlateauHeight, q.z});
  setMove(true);
}

void Chaser::visitFields(FieldVisitor& v) {
  v.field("player", player);
  v.field("bot1", bot1);
  v.field("bot2", bot2);
  v.field("dist", dist);
  v.field("oponent", oponent);
  v.field("speedRotation", speedRotation);
  v.field("speedMove", speedMove);
  models.visit(v);
  v.field("ch_animator", ch_animator);
}

void setUpChaser(Chaser& chaser, const ChaserSetup& setup) {
  chaser.player = Ref<Object>(setup.target);
  chaser.bot1 = Ref<Object>(setup.bot1);
  chaser.bot2 = Ref<Object>(setup.bot2);
  chaser.dist = setup.dist;
  chaser.speedRotation = setup.speedRotation;
  chaser.speedMove = setup.speedMove;
  // Without a models parent the model fields keep what they held.
  if (!setup.models) return;
  for (size_t i = 0; i < chaser.models.size(); ++i)
    chaser.models[i] = Ref<Object>(setup.models->findChild(std::string(chaser.models.listing()[i].name)));
}

}  // namespace skarm
