/*
 * Splits each byte into two table lookups, high half first.
 */
#include "platform/text/hex.h"

namespace skarm {

std::string hexBytes(std::span<const unsigned char> bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // 0x3a appends '3', then 'a'; unsigned bytes keep both indexes within 0 to 15.
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace skarm
