// A short message for the menu's next entry, left by a screen that is gone by then (a
// battle's result, a late prize). It lives in memory only: the store keeps only what the
// screens themselves write, and a message nobody shows ends with the run.
#pragma once

#include <string>

namespace skarm {

// Replaces any message not yet shown: only the latest result is worth a banner.
void leaveMenuBanner(std::u16string message);
// The message left since the last take, or empty; taking it clears it.
std::u16string takeMenuBanner();

}  // namespace skarm
