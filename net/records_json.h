// The server's records read from and written as JSON text, member by member.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/records.h"

namespace skarm {

// Members are matched by name; a member that is missing or of the wrong type keeps the
// field's default. Text that is not a JSON object gives no record.
std::optional<Account> readAccount(std::u16string_view text);
std::optional<Box> readBox(std::u16string_view text);
std::optional<Shop> readShop(std::u16string_view text);

// Members in the order the server writes them.
std::string writeAccount(const Account& account);
std::string writeBox(const Box& box);
std::string writeShop(const Shop& shop);

}  // namespace skarm
