/*
 * Turns account, box and shop records into JSON objects by chaining calls on a small writer, so
 * the order of the calls is the order of the members. Strings pass through the shared quoting, and
 * numbers are written bare.
 */
#include "core/record_writers.h"

#include "core/roster.h"
#include "platform/text/json_string.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

// Writes `{"a":1,"b":"x"}` in the order members are added.
class ObjectWriter {
 public:
  ObjectWriter& number(std::string_view name, int32_t value) {
    key(name);
    out_ += toUtf8(formatInt(value));
    return *this;
  }
  ObjectWriter& text(std::string_view name, std::u16string_view value) {
    key(name);
    out_ += jsonQuote(value);
    return *this;
  }
  std::string finish() { return out_ + "}"; }

 private:
  void key(std::string_view name) {
    // The text starts as "{", so a size of 1 means no member is in yet and no comma is due.
    if (out_.size() > 1) out_ += ',';
    out_ += jsonQuoteUtf8(name);
    out_ += ':';
  }
  std::string out_ = "{";
};

}  // namespace

std::string writeAccount(const Account& account) {
  ObjectWriter w;
  w.number("trophies", account.trophies)
      .number("coins", account.coins)
      .number("gems", account.gems)
      .number("ID", account.ID);
  // The dereference holds because these keys come from rows with an account place, the same
  // condition flag() tests before it returns a pointer.
  for (std::u16string_view key : accountCharacterOrder()) w.text(toUtf8(key), *account.flag(key));
  return w.text("name", account.name).text("icon", account.icon).number("code", account.code).finish();
}

std::string writeBox(const Box& box) {
  return ObjectWriter()
      .number("code", box.code)
      .number("coins", box.coins)
      .number("gems", box.gems)
      .text("skarmersIs", box.skarmersIs)
      .text("skarmerName", box.skarmerName)
      .text("Reason", box.Reason)
      .finish();
}

std::string writeShop(const Shop& shop) {
  return ObjectWriter().number("code", shop.code).text("name", shop.name).text("Reason", shop.Reason).finish();
}

}  // namespace skarm
