/*
 * Turns reply text into an Account, a Box or a Shop. Each reader parses the text, fills a fresh
 * record and ignores the result of reading a member, except for the account's ID, which decides
 * whether there is a record at all.
 */
#include "net/records_json.h"

#include "core/roster.h"
#include "platform/json/json_record.h"
#include "platform/text/utf.h"

namespace skarm {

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
  // The same key names the JSON member and picks the field to fill. The result of flag() is
  // dereferenced unchecked, so each key in the roster's order must have its field in Account.
  for (std::u16string_view key : accountCharacterOrder()) record->readString(toUtf8(key), *account.flag(key));
  record->readString("name", account.name);
  record->readString("icon", account.icon);
  record->readInt("code", account.code);
  return account;
}

// No member is required here, unlike the account's ID: an object such as {"error": ...} gives a
// Box of defaults, not nullopt.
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

}  // namespace skarm
