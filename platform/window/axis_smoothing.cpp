/*
 * Each advance() derives a target of -1, 0 or 1 from the held keys, opposite keys cancelling, and
 * steps toward it without overshooting.
 */
#include "platform/window/axis_smoothing.h"

#include <algorithm>

namespace skarm {

float SmoothedAxis::advance(float seconds) {
  const float target = (positive_ ? 1.0f : 0.0f) - (negative_ ? 1.0f : 0.0f);
  const float step = kRate * seconds;
  if (target != 0 && value_ * target < 0) value_ = 0;  // reversing snaps through zero
  if (value_ < target) value_ = std::min(target, value_ + step);
  else if (value_ > target) value_ = std::max(target, value_ - step);
  return value_;
}

}  // namespace skarm
