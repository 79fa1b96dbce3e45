/*
 * Frees coroutine frames and records what each suspended routine waits for. An awaiter overwrites
 * the promise's wait record as the routine suspends; the timed and frame waits read the clock and
 * frame count from the owner's engine, so they need the promise's owner set before the routine
 * reaches them.
 */
#include "platform/engine/routine.h"

#include <exception>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/object.h"

namespace skarm {

void Routine::promise_type::unhandled_exception() {
  std::string what = "unknown error";
  try {
    // Rethrows the exception in flight to learn its type; anything not derived from std::exception
    // keeps the default text.
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  if (owner) owner->engine().logError("a routine of " + owner->typeName() + " failed: " + what);
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = other.handle_;
    other.handle_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

RoutineSlot::~RoutineSlot() {
  if (handle_) handle_.destroy();
}

void WaitSecondsAwaiter::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = {};
  p.wait.kind = RoutineWait::Kind::Seconds;
  p.wait.resumeAtTime = p.owner->engine().time() + static_cast<double>(seconds);
}

void NextFrameAwaiter::await_suspend(Routine::Handle h) const {
  auto& p = h.promise();
  p.wait = {};
  p.wait.kind = RoutineWait::Kind::Frame;
  // Between frames the coming frame is already the next one.
  const Engine& engine = p.owner->engine();
  // Within frame 10 this gives 11; between frames it gives the current count.
  p.wait.resumeAtFrame = engine.frameCount() + (engine.inFrame() ? 1 : 0);
}

void WaitUntilAwaiter::await_suspend(Routine::Handle h) {
  auto& p = h.promise();
  p.wait = {};
  p.wait.kind = RoutineWait::Kind::Condition;
  p.wait.condition = std::move(condition);
}

}  // namespace skarm
