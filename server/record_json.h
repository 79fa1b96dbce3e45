// The records the game reads, written by the writers both programs share
// (core/record_writers.h), and JSON strings by the shared rule (platform/text/json_string.h),
// under the server's names.
#pragma once

#include <string>
#include <string_view>

#include "core/record_writers.h"
#include "core/records.h"
#include "platform/text/json_string.h"

namespace skarm::server {

inline std::string accountJson(const Account& account) { return writeAccount(account); }
inline std::string boxJson(const Box& box) { return writeBox(box); }
inline std::string shopJson(const Shop& shop) { return writeShop(shop); }

// A JSON string literal (quotes included) of a game text.
inline std::string jsonString(std::u16string_view text) { return jsonQuote(text); }
inline std::string jsonStringUtf8(std::string_view utf8) { return jsonQuoteUtf8(utf8); }

}  // namespace skarm::server
