/*
 * Turns UTF-16 form fields into one URL-encoded string, in insertion order; names and values are
 * escaped alike, so '=' and '&' inside them cannot be taken for separators.
 */
#include "platform/http/form_fields.h"

#include "platform/text/utf.h"

namespace skarm {

namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string formEncode(std::u16string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : toUtf8(text)) {
    // Each UTF-8 byte is escaped on its own: é is bytes C3 A9 and becomes %C3%A9. The cast keeps
    // the index into kHex from going negative where char is signed.
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

void FormFields::add(std::u16string_view name, std::u16string_view value) {
  fields_.emplace_back(std::u16string(name), std::u16string(value));
}

std::string FormFields::encode() const {
  std::string out;
  for (const auto& [name, value] : fields_) {
    if (!out.empty()) out += '&';
    out += formEncode(name);
    out += '=';
    out += formEncode(value);
  }
  return out;
}

}  // namespace skarm
