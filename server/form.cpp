/*
 * Converts between URL-encoded bodies and lists of name and value pairs. parseForm cuts the body
 * at '&' and each pair at its first '=', and only then decodes the pieces, so an escaped %26 or
 * %3D stays part of the text; encodeForm goes the other way. One bad field refuses the whole body.
 */
#include "server/form.h"

namespace skarm::server {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool decode(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      // An escape needs two more bytes: "%41" gives 4 * 16 + 1 = 65, 'A', while a body ending in
      // "%4" is refused here instead of being read past its end.
      if (i + 2 >= in.size()) return false;
      int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

const std::string* Form::find(std::string_view name) const {
  for (const auto& [k, v] : fields)
    if (k == name) return &v;
  return nullptr;
}

std::optional<Form> parseForm(std::string_view body) {
  Form form;
  size_t start = 0;
  // `start` may equal the size: after "a=1&" it is 4, substr yields an empty pair, which is
  // skipped, and the loop ends. One further and substr would throw.
  while (start <= body.size()) {
    size_t amp = body.find('&', start);
    std::string_view pair = body.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string key, value;
      // Without '=' `eq` is npos and the whole pair is the name, with an empty value. "a=b=c"
      // gives the value "b=c".
      if (!decode(pair.substr(0, eq), key)) return std::nullopt;
      if (eq != std::string_view::npos && !decode(pair.substr(eq + 1), value)) return std::nullopt;
      // Every field is stored or compared as text; bytes that are not UTF-8 would reach the
      // database and the admin's screen as they came.
      if (!isUtf8(key) || !isUtf8(value)) return std::nullopt;
      form.fields.emplace_back(std::move(key), std::move(value));
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return form;
}

std::string urlEncode(std::string_view bytes) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that one above 127 indexes kHex correctly: 0xE9 becomes
  // "%E9".
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string encodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += '&';
    out += urlEncode(k);
    out += '=';
    out += urlEncode(v);
  }
  return out;
}

}  // namespace skarm::server
