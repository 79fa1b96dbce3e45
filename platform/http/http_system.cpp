/*
 * Finds the engine's HttpSystem by type and returns a reference to its client.
 */
#include "platform/http/http_system.h"

#include <stdexcept>

namespace skarm {

HttpClient& httpClient(const Engine& engine) {
  auto* system = engine.system<HttpSystem>();
  if (!system) throw std::logic_error("the engine has no HTTP client");
  return system->client();
}

}  // namespace skarm
