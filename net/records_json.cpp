#include "net/records_json.h"

#include "platform/json/json_record.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

constexpr const char* kFlagMembers[] = {"Varla", "Pimi", "Tarko", "Kazo", "Tikk", "Quenna",
                                        "Ravik", "Zuda", "Nilo",  "Ozzi", "Gorv", "Nebb"};

std::u16string* accountFlag(Account& account, std::string_view member) { return account.flag(fromUtf8(member)); }

// Writes `{"a":1,"b":"x"}` in the order members are added.
class ObjectWriter {
 public:
  ObjectWriter& number(const char* name, int32_t value) {
    key(name);
    out_ += toUtf8(formatInt(value));
    return *this;
  }
  ObjectWriter& text(const char* name, const std::u16string& value) {
    key(name);
    out_ += jsonQuote(value);
    return *this;
  }
  std::string finish() { return out_ + "}"; }

 private:
  void key(const char* name) {
    out_ += out_.size() == 1 ? "" : ",";
    out_ += jsonQuote(fromUtf8(name));
    out_ += ':';
  }
  std::string out_ = "{";
};

}  // namespace

std::optional<Account> readAccount(std::u16string_view text) {
  const auto record = JsonRecord::parse(text);
  if (!record) return std::nullopt;
  Account account;
  // Every account the server sends has its ID; an object without one (a gateway's
  // {"error": ...}) is no account and must not overwrite the stored one with blanks.
  if (!record->readInt("ID", account.ID)) return std::nullopt;
  record->readInt("trophies", account.trophies);
  record->readInt("coins", account.coins);
  record->readInt("gems", account.gems);
  for (const char* member : kFlagMembers) record->readString(member, *accountFlag(account, member));
  record->readString("name", account.name);
  record->readString("icon", account.icon);
  record->readInt("code", account.code);
  return account;
}

std::optional<Box> readBox(std::u16string_view text) {
  const auto record = JsonRecord::parse(text);
  if (!record) return std::nullopt;
  Box box;
  record->readInt("code", box.code);
  record->readInt("coins", box.coins);
  record->readInt("gems", box.gems);
  record->readString("skarmersIs", box.skarmersIs);
  record->readString("skarmerName", box.skarmerName);
  record->readString("Reason", box.Reason);
  return box;
}

std::optional<Shop> readShop(std::u16string_view text) {
  const auto record = JsonRecord::parse(text);
  if (!record) return std::nullopt;
  Shop shop;
  record->readInt("code", shop.code);
  record->readString("name", shop.name);
  record->readString("Reason", shop.Reason);
  return shop;
}

std::string writeAccount(const Account& account) {
  ObjectWriter w;
  w.number("trophies", account.trophies)
      .number("coins", account.coins)
      .number("gems", account.gems)
      .number("ID", account.ID);
  for (const char* member : kFlagMembers) w.text(member, *account.flag(fromUtf8(member)));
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
