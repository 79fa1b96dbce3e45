// Reading the members of a JSON object the game server sent, and writing JSON string literals.
// Callers never see the JSON library: members are kept in a small table of our own.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/text/json_string.h"

namespace skarm {

class JsonRecord {
 public:
  // nullopt when the text is not a JSON object (empty, malformed, an array, a number, ...).
  static std::optional<JsonRecord> parse(std::u16string_view text);

  // false and `out` unchanged when the member is missing, not an integer, or out of 32-bit range.
  bool readInt(std::string_view member, int32_t& out) const;
  // false and `out` unchanged when the member is missing or not a string.
  bool readString(std::string_view member, std::u16string& out) const;

  bool has(std::string_view member) const;

 private:
  // An integer that fits 32 bits, a string, or anything else (kept only to answer `has`).
  struct Other {};
  using Member = std::variant<int32_t, std::u16string, Other>;
  std::map<std::string, Member, std::less<>> members_;
};

}  // namespace skarm
