// Keyboard axes as common engines make them: the value moves toward the pressed direction at
// a set rate, falls back toward 0 at that rate on release, and jumps to 0 first when the
// player reverses, so a turn never drags through the old direction.
#pragma once

namespace skarm {

class SmoothedAxis {
 public:
  static constexpr float kRate = 3.0f;  // units per second, both ways

  void setKeys(bool negative, bool positive) { negative_ = negative, positive_ = positive; }
  // Advances by one step of `seconds` and returns the new value in -1..1.
  float advance(float seconds);
  float value() const { return value_; }

 private:
  bool negative_ = false, positive_ = false;
  float value_ = 0;
};

}  // namespace skarm
