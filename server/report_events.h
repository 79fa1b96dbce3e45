// The events whose reply the game does not read: trophies, name, icon and the advert prize.
// Each checks the report against the policy and, if it passes, changes the account.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "server/account_store.h"
#include "server/policy.h"

namespace skarm::server {

// The longest name the server keeps, in code units.
inline constexpr size_t kMaxNameUnits = 16;

// Why a name cannot be kept: control characters (C0, DEL, C1), format characters or a lone
// surrogate; nullptr when it can.
const char* unfitNameText(std::u16string_view text);

// Each returns why the report was refused, or an empty text when `account` was changed.
std::string applyTrophies(StoredAccount& account, std::u16string_view value, int64_t now, const Policy& policy);
std::string applyName(StoredAccount& account, std::u16string_view value);
std::string applyIcon(StoredAccount& account, std::u16string_view value);
std::string applyAdvertPrize(StoredAccount& account, std::u16string_view value, int64_t now, const Policy& policy);

}  // namespace skarm::server
