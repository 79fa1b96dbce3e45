// A routine's wait for a save to be kept (PrefStore::saveAndKeep):
//
//   if (!co_await waitUntilKept(prefStore(engine()).saveAndKeep())) { ... not kept ... }
#pragma once

#include <memory>

#include "platform/engine/routine.h"
#include "platform/store/pref_store.h"

namespace skarm {

struct KeepAwaiter {
  std::shared_ptr<const SaveKeeping> keeping;
  // An answer known at once (every desktop save) costs no frame, so the desktop's flows run
  // exactly as they did before saves could be pending.
  bool await_ready() const noexcept { return !keeping || keeping->settled(); }
  void await_suspend(Routine::Handle h) const {
    WaitUntilAwaiter{[k = keeping] { return k->settled(); }}.await_suspend(h);
  }
  bool await_resume() const { return keeping && keeping->kept(); }
};

// Suspends until the save is kept or has failed; true when it is kept.
inline KeepAwaiter waitUntilKept(std::shared_ptr<const SaveKeeping> keeping) { return {std::move(keeping)}; }

}  // namespace skarm
