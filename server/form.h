// URL-encoded form bodies, read in the order the fields were sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/utf.h"

namespace skarm::server {

struct Form {
  std::vector<std::pair<std::string, std::string>> fields;  // decoded bytes, in body order

  // The first field of that name; a repeated field does not override the first one.
  const std::string* find(std::string_view name) const;
};

// nullopt for a malformed body: a bad %-escape, or a name or value that is not UTF-8.
std::optional<Form> parseForm(std::string_view body);

// Well-formed UTF-8, by the rule the game reads replies with.
using skarm::isUtf8;

std::string urlEncode(std::string_view bytes);
std::string encodeForm(const std::vector<std::pair<std::string, std::string>>& fields);

}  // namespace skarm::server
