// The arena's fixed 60x60 layout, row 0 first. Symbols: "1" spawn cell, "F" grass,
// "M" rock, "Y" power-up crate; every other symbol leaves its cell empty.
#pragma once

#include <string>
#include <vector>

namespace skarm {

std::vector<std::u16string> arenaLayout();

}  // namespace skarm
