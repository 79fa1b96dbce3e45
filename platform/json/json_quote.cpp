/*
 * Turns UTF-16 text into a quoted JSON string literal in UTF-8, escaping quotes, backslashes and
 * control characters byte by byte.
 */
#include "platform/json/json_record.h"

#include "platform/text/utf.h"

namespace skarm {

std::string jsonQuote(std::u16string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  const std::string utf8 = toUtf8(text);
  std::string out;
  out.reserve(utf8.size() + 2);
  out += '"';
  for (const char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\\u00";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace skarm
