/*
 * Keeps one pending message in a function-local static, created on first use; taking it swaps in
 * an empty string.
 */
#include "platform/ui/banner_note.h"

#include <utility>

namespace skarm {

namespace {
std::u16string& pending() {
  static std::u16string message;
  return message;
}
}  // namespace

void leaveMenuBanner(std::u16string message) { pending() = std::move(message); }

std::u16string takeMenuBanner() { return std::exchange(pending(), std::u16string()); }

}  // namespace skarm
