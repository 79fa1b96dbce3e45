// One player for headless battles, shared by the end-to-end battles, the replay tests, the
// verified reports' tests and the replay and verification benchmarks: it goes at the nearest
// bot (or, for a first stretch, away from it, so a battle lasts) and, if it fights, attacks
// when close.
//
// It plays in one of two ways:
// - keys: the keyboard axes at full push and the attack button pressed directly, every 13th
//   frame it is close (the pinned end-to-end battles play so);
// - thumbs, as on a phone: one finger drags the stick (with a little wobble, as thumbs do) or,
//   if asked, the keyboard axes move it; another taps the attack button every 13th tick while
//   it is close. Everything goes through the input system, which is all a replay holds.
#pragma once

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"

namespace skarm::test {

struct PilotStyle {
  bool thumbs = false;    // false: keys
  bool attacks = true;    // keys only: whether it presses the attack button at all
  bool stick = true;      // thumbs: the stick (true) or the keyboard axes (false)
  float axisPush = 0.8f;  // thumbs on the keyboard axes: how far they go
  long fleeTicks = 0;     // thumbs: ticks it keeps away from the nearest bot first
};

class Pilot {
 public:
  // Keys, as the end-to-end battles play.
  Pilot(Engine& engine, bool attacks) : engine_(engine) { style_.attacks = attacks; }
  Pilot(Engine& engine, PilotStyle style) : engine_(engine), style_(style) {}

  // Sets the input for this frame; call before every step.
  void act() {
    if (style_.thumbs) actThumbs();
    else actKeys();
  }

 private:
  // The flat way from the player to the nearest bot; false when either is missing.
  bool towardsNearestBot(Vec3& to) const {
    Object* player = engine_.findWithTag("Player");
    Object* target = nullptr;
    float best = 1e30f;
    if (player)
      for (Object* bot : engine_.findAllWithTag("Bot")) {
        const float d = glm::length(bot->transform().position() - player->transform().position());
        if (d < best) best = d, target = bot;
      }
    to = Vec3(0, 0, 0);
    if (!player || !target) return false;
    to = target->transform().position() - player->transform().position();
    to.y = 0;
    return true;
  }

  void actKeys() {
    Input& input = engine_.input();
    Vec3 to;
    if (!towardsNearestBot(to)) {
      input.setAxis("Horizontal", 0);
      input.setAxis("Vertical", 0);
      return;
    }
    const float flat = glm::length(to);
    const Vec3 dir = flat > 0.01f ? to / flat : Vec3(0, 0, 0);
    // Stands still on top of its target and keeps hitting. Taps every 13 frames, about as often as a thumb: a tap in
    // step with the one-second end of an earlier attack would lose its projectiles at once.
    const float push = flat > 1.5f ? 1.0f : 0.0f;
    input.setAxis("Horizontal", dir.x * push);
    input.setAxis("Vertical", dir.z * push);
    if (style_.attacks && flat < 4.0f && ++tick_ % 13 == 0)
      if (Object* button = engine_.find("AttackButton"))
        if (Button* b = button->getComponent<Button>()) b->press();
  }

  void actThumbs() {
    Input& input = engine_.input();
    Vec3 to;
    towardsNearestBot(to);
    const float flat = glm::length(to);
    Vec3 dir = flat > 1.5f ? to / flat : Vec3(0, 0, 0);
    if (tick_ < style_.fleeTicks) dir = -dir;
    if (!style_.stick) {
      input.setAxis("Horizontal", dir.x * style_.axisPush);
      input.setAxis("Vertical", dir.z * style_.axisPush);
    } else if (Vec2 stick; centreOf("Joystick", stick)) {
      const float wobble = static_cast<float>(tick_ % 7) * 1.25f;
      const Vec2 at = stick + Vec2(dir.x, dir.z) * 120.0f + Vec2(wobble, -wobble);
      if (!stickDown_) input.fingerDown(0, stick), stickDown_ = true;
      else input.fingerMove(0, at);
    }
    if (flat < 4.0f && tick_ % 13 == 0) {
      if (Vec2 button; centreOf("AttackButton", button)) input.fingerDown(1, button);
    } else if (tick_ % 13 == 1) {
      input.fingerUp(1);
    }
    ++tick_;
  }

  bool centreOf(const char* name, Vec2& at) const {
    Object* o = engine_.find(name);
    RectTransform* rect = o ? o->getComponent<RectTransform>() : nullptr;
    if (!rect) return false;
    at = rect->screenRect().center();
    return true;
  }

  Engine& engine_;
  PilotStyle style_;
  bool stickDown_ = false;
  long tick_ = 0;
};

}  // namespace skarm::test
