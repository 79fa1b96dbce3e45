/*
 * Computes an event report's checksum from three lengths and a factor, so the text's content does
 * not affect it.
 */
#include "core/event_checksum.h"

#include "platform/text/numbers.h"

namespace skarm {

int32_t eventChecksum(size_t tokenLength, size_t valueLength, size_t eventLength, int32_t factor) {
  // Unsigned arithmetic wraps like the 32-bit signed sum would, without undefined behaviour.
  const uint32_t t = static_cast<uint32_t>(tokenLength);
  const uint32_t v = static_cast<uint32_t>(valueLength);
  const uint32_t e = static_cast<uint32_t>(eventLength);
  // Lengths 4, 3 and 12 with factor 2 give 4 + 6 - 12, which wraps when unsigned and casts back to
  // -2.
  return static_cast<int32_t>(t + static_cast<uint32_t>(factor) * v - e);
}

std::u16string eventChecksumText(std::u16string_view token, std::u16string_view event, std::u16string_view value,
                                 int32_t factor) {
  return formatInt(eventChecksum(token.size(), value.size(), event.size(), factor));
}

}  // namespace skarm
