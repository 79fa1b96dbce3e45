/*
 * Reads the system's wall clock as whole seconds, dropping any fraction.
 */
#include "server/clock.h"

#include <chrono>

namespace skarm::server {

int64_t SystemClock::nowSeconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace skarm::server
