/*
 * Ties a request's in-flight flag and its button's waiting mark to the lifetime of a Scope: the
 * constructor sets both, the destructor clears both. Ways out can then search the scene's object
 * trees for a button still marked.
 */
#include "platform/ui/button_wait.h"

#include <utility>

#include "platform/engine/engine.h"
#include "platform/engine/object.h"
#include "platform/ui/elements.h"

namespace skarm {

namespace {

// An inactive object hides its whole subtree from the search, so a waiting button below it does
// not count.
bool waitingBelow(const Object& o, const Button* except) {
  if (!o.activeSelf()) return false;
  if (const Button* b = o.getComponent<Button>(); b && b != except && b->waiting) return true;
  for (const auto& child : o.children())
    if (waitingBelow(*child, except)) return true;
  return false;
}

}  // namespace

ButtonWait::Scope::Scope(std::shared_ptr<bool> inFlight, Ref<Button> button)
    : inFlight_(std::move(inFlight)), button_(std::move(button)) {
  *inFlight_ = true;
  if (button_) button_->waiting = true;
}

ButtonWait::Scope::~Scope() {
  // Moving the shared pointer empties the source, so only the scope that holds the flag last
  // clears it.
  if (!inFlight_) return;  // moved from
  *inFlight_ = false;
  if (button_) button_->waiting = false;
}

ButtonWait::Scope ButtonWait::begin(Ref<Button> button) { return Scope(inFlight_, std::move(button)); }

bool anyButtonWaiting(const Engine& engine, const Button* except) {
  for (const Object* root : engine.roots())
    if (waitingBelow(*root, except)) return true;
  return false;
}

}  // namespace skarm
