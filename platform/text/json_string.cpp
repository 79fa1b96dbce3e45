/*
 * Builds the literal byte by byte; UTF-16 text is turned into UTF-8 first, so both entry points
 * share one escaping loop.
 */
#include "platform/text/json_string.h"

#include "platform/text/utf.h"

namespace skarm {

std::string jsonQuoteUtf8(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  // Read as unsigned: with a signed char, bytes from 0x80 up would be negative and pass the c <
  // 0x20 test.
  for (const unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

std::string jsonQuote(std::u16string_view text) { return jsonQuoteUtf8(toUtf8(text)); }

}  // namespace skarm
