// The seeds the server gives for battles: a battle whose randomness starts from one is a battle
// the server can tell was not chosen from many tried offline. One is asked for ahead, while
// the menu shows, so that a battle never waits for it.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace skarm {

class Engine;
class HttpRequest;

// The random source's whole state in a seed reply (32 hex digits); nullopt for anything else.
std::optional<std::array<uint64_t, 2>> readBattleSeed(std::u16string_view reply);

class BattleSeeds {
 public:
  // Asks for one unless one is held, still fresh, or on its way. Never blocks.
  void askAhead(Engine& engine);
  // The seed for the battle starting now, once; nullopt when none came in time.
  std::optional<std::array<uint64_t, 2>> take();
  // Whether the last ask got no answer at all: no connection.
  bool lastAskFailed() const { return lastAskFailed_; }

 private:
  void collect();

  std::shared_ptr<const HttpRequest> pending_;
  std::optional<std::array<uint64_t, 2>> held_;
  std::chrono::steady_clock::time_point heldSince_{};
  bool lastAskFailed_ = false;
};

}  // namespace skarm
