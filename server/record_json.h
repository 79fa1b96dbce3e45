// The records the game reads, written as JSON with their members in the order the game
// declares them. Texts go out as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "core/records.h"

namespace skarm::server {

std::string accountJson(const Account& account);
std::string boxJson(const Box& box);
std::string shopJson(const Shop& shop);

// A JSON string literal (quotes included) of a game text.
std::string jsonString(std::u16string_view text);
std::string jsonStringUtf8(std::string_view utf8);

}  // namespace skarm::server
