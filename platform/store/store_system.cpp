/*
 * Looks up the engine's store for callers, and throws when there is none.
 */
#include "platform/store/store_system.h"

#include <stdexcept>

namespace skarm {

PrefStore& prefStore(const Engine& engine) {
  auto* system = engine.system<StoreSystem>();
  if (!system) throw std::logic_error("the engine has no store");
  return system->store();
}

}  // namespace skarm
