// The kinds of item a collector gathers; the kind only picks the collector's icon.
#pragma once

#include <cstdint>

namespace skarm {

enum class Types : int32_t { Gem = 0, PowerUp = 1 };

}  // namespace skarm
