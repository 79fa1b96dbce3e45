/*
 * Parses and prints decimal integers; one template reads both 8-bit and 16-bit text, gathering the
 * digits in 64 bits and checking the 32-bit range at the end.
 */
#include "platform/text/numbers.h"

#include <limits>

namespace skarm {

namespace {
template <class Char>
std::optional<int32_t> parseDecimal(std::basic_string_view<Char> text) {
  size_t i = 0;
  bool negative = false;
  if (!text.empty() && text[0] == Char('-')) {
    negative = true;
    i = 1;
  }
  // Rejects both the empty text and a lone "-".
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    Char c = text[i];
    if (c < Char('0') || c > Char('9')) return std::nullopt;
    value = value * 10 + (c - Char('0'));
    // One past the maximum is let through here, so that "-2147483648" parses; plain "2147483648"
    // fails the range check below. Stopping this early also keeps a long digit string from
    // overflowing value.
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}
}  // namespace

std::optional<int32_t> parseInt32(std::u16string_view text) { return parseDecimal(text); }
std::optional<int32_t> parseInt32(std::string_view text) { return parseDecimal(text); }

int32_t parseInt32OrZero(std::u16string_view text) { return parseInt32(text).value_or(0); }

std::u16string formatInt(int64_t value) {
  std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace skarm
