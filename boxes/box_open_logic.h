// The reward screen "BoxOpenScene" (see box_reward_logic.h).
#pragma once

#include "boxes/box_reward_logic.h"

namespace skarm {

class BoxOpenLogic : public ComponentOf<BoxOpenLogic, BoxRewardLogic> {
 public:
  static constexpr const char* kTypeName = "BoxOpenLogic";
};

}  // namespace skarm
