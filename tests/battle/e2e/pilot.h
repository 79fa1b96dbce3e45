// A simple player for headless battles: walks at the nearest living bot with the keyboard
// axes and, if it fights, taps the attack button when it is close.
#pragma once

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/ui/elements.h"

namespace skarm::test {

class Pilot {
 public:
  Pilot(Engine& engine, bool attacks) : engine_(engine), attacks_(attacks) {}

  // Sets the axes and presses for this frame; call before every step.
  void act() {
    Object* player = engine_.findWithTag("Player");
    Object* target = nullptr;
    float best = 1e30f;
    if (player)
      for (Object* bot : engine_.findAllWithTag("Bot")) {
        const float d = glm::length(bot->transform().position() - player->transform().position());
        if (d < best) best = d, target = bot;
      }
    if (!player || !target) {
      engine_.input().setAxis("Horizontal", 0);
      engine_.input().setAxis("Vertical", 0);
      return;
    }
    Vec3 to = target->transform().position() - player->transform().position();
    to.y = 0;
    const float flat = glm::length(to);
    const Vec3 dir = flat > 0.01f ? to / flat : Vec3(0, 0, 0);
    // Stands still on top of its target and keeps hitting. Taps every 13 frames, about as often as a thumb: a tap in
    // step with the one-second end of an earlier attack would lose its projectiles at once.
    const float push = flat > 1.5f ? 1.0f : 0.0f;
    engine_.input().setAxis("Horizontal", dir.x * push);
    engine_.input().setAxis("Vertical", dir.z * push);
    if (attacks_ && flat < 4.0f && ++tick_ % 13 == 0)
      if (Object* button = engine_.find("AttackButton"))
        if (Button* b = button->getComponent<Button>()) b->press();
  }

 private:
  Engine& engine_;
  bool attacks_;
  long tick_ = 0;
};

}  // namespace skarm::test
