// The number a physics component carries to find its collision body in the world without a
// search. Only the world reads or writes it; a copy of a component starts with none of its own.
#pragma once

#include <cstdint>

namespace skarm {

struct BodySlot {
  BodySlot() = default;
  BodySlot(const BodySlot&) {}
  BodySlot& operator=(const BodySlot&) { return *this; }
  uint32_t index = 0;  // 0: no body
};

}  // namespace skarm
