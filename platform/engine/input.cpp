/*
 * Gathers finger, axis and typing events between frames, and beginFrame turns the fingers and
 * typing into what the game reads. Finger calls update a finger's entry and its flags; beginFrame
 * reports one phase per finger and uses up the flag it reported. Axis values skip that step and
 * can be read as soon as they are set.
 */
#include "platform/engine/input.h"

#include <algorithm>
#include <cmath>

namespace skarm {

namespace {
// Rounds to the nearest quarter pixel: 10.3 becomes 41.2 steps, then 41, then 10.25.
Vec2 quantised(Vec2 p) {
  constexpr float kSteps = Input::kPositionSteps;
  return {std::round(p.x * kSteps) / kSteps, std::round(p.y * kSteps) / kSteps};
}
}  // namespace

float Input::getAxis(std::string_view name) const {
  auto it = axes_.find(name);
  return it == axes_.end() ? 0.0f : it->second;
}

void Input::setAxis(std::string_view name, float value) {
  constexpr float kSteps = Input::kAxisSteps;
  axes_[std::string(name)] = std::round(std::clamp(value, -1.0f, 1.0f) * kSteps) / kSteps;
}

void Input::fingerDown(int fingerId, Vec2 position) {
  position = quantised(position);
  for (auto& f : fingers_) {
    if (f.id == fingerId) {
      f.position = position;
      f.down = true;
      return;
    }
  }
  fingers_.push_back({fingerId, position, position, true, true, false, false});
}

void Input::fingerMove(int fingerId, Vec2 position) {
  position = quantised(position);
  for (auto& f : fingers_) {
    if (f.id == fingerId && f.down) {
      // Compared after rounding, so a shift that lands on the same quarter pixel does not count as
      // movement.
      if (f.position != position) f.moved = true;
      f.position = position;
    }
  }
}

void Input::fingerUp(int fingerId) {
  for (auto& f : fingers_) {
    if (f.id == fingerId && f.down) {
      f.down = false;
      f.endedPending = true;
    }
  }
}

void Input::beginFrame() {
  touches_.clear();
  for (auto& f : fingers_) {
    Touch t;
    t.fingerId = f.id;
    t.position = f.position;
    t.deltaPosition = f.position - f.lastFramePosition;
    if (f.beganPending) {
      // A tap that goes down and up between two frames still shows as Began first.
      t.phase = TouchPhase::Began;
      // Movement made since the press is dropped, not carried over, as lastFramePosition catches
      // up below.
      t.deltaPosition = {0, 0};
      f.beganPending = false;
    } else if (f.endedPending) {
      t.phase = TouchPhase::Ended;
      f.endedPending = false;
    } else if (f.moved) {
      t.phase = TouchPhase::Moved;
    } else {
      t.phase = TouchPhase::Stationary;
    }
    f.moved = false;
    f.lastFramePosition = f.position;
    touches_.push_back(t);
  }
  // Fingers whose Ended frame has been shown leave.
  fingers_.erase(std::remove_if(fingers_.begin(), fingers_.end(),
                                [](const Finger& f) { return !f.down && !f.endedPending && !f.beganPending; }),
                 fingers_.end());
  // A finger lifted in the same gap it went down in still needs its Ended frame next time.
  typedThisFrame_ = std::move(typedPending_);
  // A moved-from string has an unspecified value; without this the same text could show up again
  // next frame.
  typedPending_.clear();
  backspacesThisFrame_ = backspacesPending_;
  backspacesPending_ = 0;
}

}  // namespace skarm
