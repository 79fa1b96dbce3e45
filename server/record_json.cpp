/*
 * Turns records into flat JSON objects by appending members, in call order, to a string that opens
 * with a brace. Game texts are converted from UTF-16 to UTF-8 and pass through one escaping
 * routine, while integers go in bare.
 */
#include "server/record_json.h"

#include "core/roster.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm::server {

std::string jsonStringUtf8(std::string_view utf8) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  // Unsigned, so bytes from 0x80 up are not mistaken for control characters below and UTF-8
  // sequences pass through whole.
  for (unsigned char c : utf8) {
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

std::string jsonString(std::u16string_view text) { return jsonStringUtf8(toUtf8(text)); }

namespace {

struct ObjectWriter {
  std::string out = "{";
  // The name goes in unescaped, and the value must already be JSON.
  void member(std::string_view name, const std::string& encoded) {
    // A length of 1 means only the brace is there, so no comma is due.
    if (out.size() > 1) out += ',';
    out += '"';
    out += name;
    out += "\":";
    out += encoded;
  }
  void integer(std::string_view name, int32_t v) { member(name, toUtf8(formatInt(v))); }
  void text(std::string_view name, std::u16string_view v) { member(name, jsonString(v)); }
  std::string done() { return out + "}"; }
};

}  // namespace

std::string accountJson(const Account& a) {
  ObjectWriter w;
  w.integer("trophies", a.trophies);
  w.integer("coins", a.coins);
  w.integer("gems", a.gems);
  w.integer("ID", a.ID);
  // Every key listed needs a flag in the account, since the result is dereferenced.
  for (auto key : accountCharacterOrder()) w.text(toUtf8(key), *a.flag(key));
  w.text("name", a.name);
  w.text("icon", a.icon);
  w.integer("code", a.code);
  return w.done();
}

std::string boxJson(const Box& b) {
  ObjectWriter w;
  w.integer("code", b.code);
  w.integer("coins", b.coins);
  w.integer("gems", b.gems);
  w.text("skarmersIs", b.skarmersIs);
  w.text("skarmerName", b.skarmerName);
  w.text("Reason", b.Reason);
  return w.done();
}

std::string shopJson(const Shop& s) {
  ObjectWriter w;
  w.integer("code", s.code);
  w.text("name", s.name);
  w.text("Reason", s.Reason);
  return w.done();
}

}  // namespace skarm::server
