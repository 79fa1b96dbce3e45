// A URL-encoded form whose fields leave in the order they were added; the server reads
// some forms by position, so the order is part of the protocol.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skarm {

class FormFields {
 public:
  void add(std::u16string_view name, std::u16string_view value);
  // UTF-8, unreserved characters kept, space as '+', every other byte as %XX: "a=1&b=2".
  std::string encode() const;
  const std::vector<std::pair<std::u16string, std::u16string>>& fields() const { return fields_; }

 private:
  std::vector<std::pair<std::u16string, std::u16string>> fields_;
};

// One form component (name or value) as it appears in an encoded form.
std::string formEncode(std::u16string_view text);

}  // namespace skarm
