/*
 * Tracks which trigger calls a component hears and starts, cancels and counts its routines.
 * startRoutine() runs the first step itself and registers the component with the engine for later
 * ones.
 */
#include "platform/engine/component.h"

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace skarm {

Component::~Component() { routines_.clear(); }

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const { return object_ && enabled && !destroyed_ && object_->activeInHierarchy(); }

void Component::listenToTriggerCalls(uint8_t calls, bool listen) {
  // Calls the type does not answer are masked out: with enter and exit answered (5), switching
  // stay (2) changes nothing and the object is not told.
  const auto mine = static_cast<uint8_t>(calls & answers_);
  const auto hears = static_cast<uint8_t>(listen ? hears_ | mine : hears_ & ~mine);
  if (hears == hears_) return;
  hears_ = hears;
  if (object_) object_->noteTriggerCalls();
}

void Component::startRoutine(Routine routine) {
  // release() hands the coroutine over, so a refused start must destroy it here.
  Routine::Handle handle = routine.release();
  if (!handle) return;
  if (!object_ || destroyed_ || !object_->activeInHierarchy()) {
    handle.destroy();
    if (object_)
      engine().logError("a routine cannot start on " + typeName() + " of the inactive object " + object_->name());
    return;
  }
  handle.promise().owner = this;
  routines_.push_back(std::make_unique<RoutineSlot>(handle));
  // The slot lives on the heap, so this reference holds even if the resumed routine starts another
  // and routines_ grows.
  RoutineSlot& slot = *routines_.back();
  engine().addRoutineOwner(*this);
  slot.running = true;
  handle.resume();
  slot.running = false;
}

void Component::stopAllRoutines() {
  // Slots are only marked, not erased, because a routine may call this while it is running.
  for (auto& slot : routines_) slot->cancelled = true;
}

size_t Component::runningRoutines() const {
  size_t n = 0;
  for (const auto& slot : routines_)
    if (!slot->cancelled && !slot->done()) ++n;
  return n;
}

}  // namespace skarm
