// The events whose reply the game does not read: trophies, name, icon and the advert prize.
// Each checks the report against the policy and, if it passes, changes the account.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/name_rule.h"
#include "server/account_store.h"
#include "server/policy.h"

namespace skarm::server {

// Each returns why the report was refused, or an empty text when `account` was changed.
std::string applyTrophies(StoredAccount& account, std::u16string_view value, int64_t now, const Policy& policy);
// `developerNames`: the names only an account the operator marked as a developer's may take.
std::string applyName(StoredAccount& account, std::u16string_view value,
                      std::span<const std::u16string> developerNames);
std::string applyIcon(StoredAccount& account, std::u16string_view value);
std::string applyAdvertPrize(StoredAccount& account, std::u16string_view value, int64_t now, const Policy& policy);

}  // namespace skarm::server
