// The trophy rule, applied by both programs: the game to its own count at a battle's end,
// the server to the account when the game reports the change. The next login copies the
// server's count onto the device, so the two must agree to the trophy.
#pragma once

#include <cstdint>
#include <string_view>

namespace skarm::trophies {

inline constexpr int32_t kForWin = 10;
inline constexpr int32_t kForLoss = 6;
// The "add_trophies" values of a win and a loss.
inline constexpr std::u16string_view kWinReport = u"10";
inline constexpr std::u16string_view kLossReport = u"-6";

// A win adds 10 and stops at the top; a negative count (which neither program writes) counts
// from 0.
int32_t afterWin(int32_t count);
// A loss takes 6 only from a count of 6 or more; 1 to 5 stay as they are.
int32_t afterLoss(int32_t count);

}  // namespace skarm::trophies
