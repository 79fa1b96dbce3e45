// The reward screen "BoxBigOpenScene" (see box_reward_logic.h).
#pragma once

#include "boxes/box_reward_logic.h"

namespace skarm {

class BoxOpenBigLogic : public ComponentOf<BoxOpenBigLogic, BoxRewardLogic> {
 public:
  static constexpr const char* kTypeName = "BoxOpenBigLogic";
};

}  // namespace skarm
