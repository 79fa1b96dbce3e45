// "Watch the last battle": the menu's way to a front end that can play a battle's replay. The
// window front end sets it; without one (the headless game) nothing can be watched, and the
// menu's button stays hidden.
#pragma once

#include <functional>

#include "platform/engine/component.h"

namespace skarm {

struct LastBattleWatch {
  std::function<bool()> available;  // whether there is a battle to watch
  std::function<void()> watch;      // plays it; the menu goes on after it
};
// Replaces the one set before; an empty one is none.
void setLastBattleWatch(LastBattleWatch watch);

// On the menu's button: shown only while there is a battle to watch, and its press plays it.
class LastBattleButton : public ComponentOf<LastBattleButton> {
 public:
  static constexpr const char* kTypeName = "LastBattleButton";

  void start() override;
  void watch();
};

}  // namespace skarm
