// The signature of an event report, computed the same way by the game and the server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace skarm {

// T + factor * V - E in 32-bit signed arithmetic (wrapping), where T, V and E are the
// lengths in code units of the stored token, the plain value and the plain event name.
int32_t eventChecksum(size_t tokenLength, size_t valueLength, size_t eventLength, int32_t factor);

// The plain decimal text of the checksum (before ciphering).
std::u16string eventChecksumText(std::u16string_view token, std::u16string_view event, std::u16string_view value,
                                 int32_t factor);

}  // namespace skarm
