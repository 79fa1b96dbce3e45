// A request that a button has started and that has not been answered yet: while it lasts the
// button shows a spinner and takes no second press, so one tap is one purchase, and the
// screen's ways out wait for the answer instead of dropping it.
#pragma once

#include <memory>

#include "platform/engine/ref.h"

namespace skarm {

class Button;
class Engine;

class ButtonWait {
 public:
  // Kept by the routine that waits for the reply; the button is free again when it goes,
  // whether the reply came or the routine ended with its screen.
  class Scope {
   public:
    Scope(std::shared_ptr<bool> inFlight, Ref<Button> button);
    Scope(Scope&&) = default;
    Scope& operator=(Scope&&) = delete;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    ~Scope();

   private:
    std::shared_ptr<bool> inFlight_;
    Ref<Button> button_;
  };

  bool inFlight() const { return *inFlight_; }
  // Marks the request as started; `button` may be null (an action run without one).
  Scope begin(Ref<Button> button);

 private:
  // Shared with the scope, which may outlive the component that holds this.
  std::shared_ptr<bool> inFlight_ = std::make_shared<bool>(false);
};

// Whether a button of the scene waits for its request's reply; `except` (a way out showing
// that it waits for the others) does not count.
bool anyButtonWaiting(const Engine& engine, const Button* except = nullptr);

}  // namespace skarm
