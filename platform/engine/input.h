// Touches, named axes and typed text. Front ends (the window, the headless script) feed it;
// the game reads it. Screen positions are pixels with the origin at the bottom-left corner
// and y growing upwards, as in common engines.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math3d.h"

namespace skarm {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};
  Vec2 deltaPosition{0, 0};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // What the game reads during a frame.
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& getTouch(int index) const { return touches_.at(index); }
  float getAxis(std::string_view name) const;
  // Text typed since the previous frame (for the focused input field).
  const std::u16string& typedText() const { return typedThisFrame_; }
  int backspacesThisFrame() const { return backspacesThisFrame_; }

  // Feeding, from a front end, between frames.
  void fingerDown(int fingerId, Vec2 position);
  void fingerMove(int fingerId, Vec2 position);
  void fingerUp(int fingerId);
  // Positions are rounded to quarter pixels and axes to 1/1024ths on the way in: a replay
  // then holds exactly what the game read, in a few bytes.
  void setAxis(std::string_view name, float value);  // already smoothed, -1..1
  void typeText(std::u16string_view text) { typedPending_ += text; }
  void typeBackspace() { ++backspacesPending_; }

  // Called by the engine at the start of each frame: turns what was fed since the last frame
  // into this frame's touches (a touch is Began for one frame, Ended for one frame).
  void beginFrame();
  // A replay's touches for this frame, in place of the fingers' (after beginFrame).
  void playBack(std::vector<Touch> touches) { touches_ = std::move(touches); }

  static constexpr int kPositionSteps = 4;
  static constexpr int kAxisSteps = 1024;

 private:
  struct Finger {
    int id;
    Vec2 position;
    Vec2 lastFramePosition;
    bool down;          // still held
    bool beganPending;  // went down since the last frame
    bool endedPending;  // went up since the last frame
    bool moved;
  };
  std::vector<Finger> fingers_;
  std::vector<Touch> touches_;
  std::map<std::string, float, std::less<>> axes_;
  std::u16string typedPending_, typedThisFrame_;
  int backspacesPending_ = 0, backspacesThisFrame_ = 0;
};

}  // namespace skarm
