#include "core/trophy_rule.h"

#include <algorithm>
#include <limits>

namespace skarm::trophies {

int32_t afterWin(int32_t count) {
  // One at the very top stays there instead of wrapping round.
  if (count > std::numeric_limits<int32_t>::max() - kForWin) return std::numeric_limits<int32_t>::max();
  return std::max(0, count) + kForWin;
}

int32_t afterLoss(int32_t count) { return count >= kForLoss ? count - kForLoss : count; }

}  // namespace skarm::trophies
