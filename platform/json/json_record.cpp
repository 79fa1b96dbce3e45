/*
 * Parses a JSON object once into a table of typed members, which the readers then look up by name.
 * Strings are converted to UTF-16 and integers are range-checked during parsing, so a reader only
 * has to test which kind the variant holds.
 */
#include "platform/json/json_record.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/text/utf.h"

namespace skarm {

namespace {

// The library's own conversions wrap out-of-range numbers silently (4294967296 reads as 0),
// so integers are checked against the 32-bit range here, by their stored kind.
std::optional<int32_t> asInt32(const nlohmann::json& value) {
  constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHighest = std::numeric_limits<int32_t>::max();
  // Unsigned goes first because is_number_integer() is true for unsigned values too. 2147483648 is
  // refused here, while -1 takes the signed branch.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get_ref<const nlohmann::json::number_unsigned_t&>();
    if (u > static_cast<uint64_t>(kHighest)) return std::nullopt;
    return static_cast<int32_t>(u);
  }
  if (value.is_number_integer()) {
    const int64_t i = value.get_ref<const nlohmann::json::number_integer_t&>();
    if (i < kLowest || i > kHighest) return std::nullopt;
    return static_cast<int32_t>(i);
  }
  // Fractions, and numbers stored as floating point such as 3.0, end here as well.
  return std::nullopt;
}

}  // namespace

std::optional<JsonRecord> JsonRecord::parse(std::u16string_view text) {
  // With exceptions off, malformed text gives a discarded value instead of throwing.
  const nlohmann::json doc = nlohmann::json::parse(toUtf8(text), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  JsonRecord record;
  for (const auto& [name, value] : doc.items()) {
    // Stays Other for null, booleans, nested values and numbers asInt32 refuses, so has() finds
    // them but both readers fail.
    Member member = Other{};
    if (value.is_string()) {
      member = fromUtf8(value.get_ref<const std::string&>());
    } else if (auto number = asInt32(value)) {
      member = *number;
    }
    record.members_.insert_or_assign(name, std::move(member));
  }
  return record;
}

bool JsonRecord::readInt(std::string_view member, int32_t& out) const {
  const auto it = members_.find(member);
  if (it == members_.end()) return false;
  const auto* value = std::get_if<int32_t>(&it->second);
  if (!value) return false;
  out = *value;
  return true;
}

bool JsonRecord::readString(std::string_view member, std::u16string& out) const {
  const auto it = members_.find(member);
  if (it == members_.end()) return false;
  const auto* value = std::get_if<std::u16string>(&it->second);
  if (!value) return false;
  out = *value;
  return true;
}

bool JsonRecord::has(std::string_view member) const { return members_.find(member) != members_.end(); }

}  // namespace skarm
