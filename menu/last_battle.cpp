/*
 * Keeps one process-wide pair of callbacks, which decides whether the menu's button shows and what
 * its press runs.
 */
#include "menu/last_battle.h"

#include <utility>

#include "platform/engine/object.h"

namespace skarm {

namespace {
LastBattleWatch& current() {
  static LastBattleWatch watch;
  return watch;
}
bool available() { return current().available && current().watch && current().available(); }
}  // namespace

void setLastBattleWatch(LastBattleWatch watch) { current() = std::move(watch); }

void LastBattleButton::start() { object().setActive(available()); }

// Asks again, since the answer may have changed since start().
void LastBattleButton::watch() {
  if (available()) current().watch();
}

}  // namespace skarm
