// A chaser (chaser.h) that flees 10 units up near bot1 and 20 up near bot2, writing the aim
// point to the console in both cases.
#pragma once

#include "battle/chaser.h"

namespace skarm {

class AIBot : public ComponentOf<AIBot, Chaser> {
 public:
  static constexpr const char* kTypeName = "AIBot";
  static constexpr ChaserTable kTable{10.0f, true, 20.0f, true};
  const ChaserTable& table() const override { return kTable; }
};

}  // namespace skarm
