/*
 * Keeps one context for the whole process; until it is set, the data folder is empty.
 */
#include "menu/game_context.h"

#include <utility>

namespace skarm {

namespace {
GameContext& current() {
  static GameContext context;
  return context;
}
}  // namespace

const GameContext& gameContext() { return current(); }
void useGameContext(GameContext context) { current() = std::move(context); }

}  // namespace skarm
