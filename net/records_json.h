// The server's records read from JSON text, member by member; the writers are shared with the
// server (core/record_writers.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/record_writers.h"
#include "core/records.h"

namespace skarm {

// Members are matched by name; a member that is missing or of the wrong type keeps the
// field's default. Text that is not a JSON object gives no record.
std::optional<Account> readAccount(std::u16string_view text);
std::optional<Box> readBox(std::u16string_view text);
std::optional<Shop> readShop(std::u16string_view text);

}  // namespace skarm
