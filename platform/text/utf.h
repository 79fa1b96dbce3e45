// Game texts are sequences of 16-bit code units; the outside world speaks UTF-8.
// These are the only conversions between the two.
#pragma once

#include <string>
#include <string_view>

namespace skarm {

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD, so the result is always valid UTF-8.
std::string toUtf8(std::u16string_view text);

// UTF-8 to UTF-16. Malformed bytes become U+FFFD each; the conversion never fails.
std::u16string fromUtf8(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF; exactly the
// texts that fromUtf8 reads without a replacement.
bool isUtf8(std::string_view bytes);

// Exact, lossless byte form of a code-unit text (two bytes per unit, little endian) and back.
// Used where any code unit, U+0000 and lone surrogates included, must survive storage.
std::string toBytes16(std::u16string_view text);
std::u16string fromBytes16(std::string_view bytes);

}  // namespace skarm
