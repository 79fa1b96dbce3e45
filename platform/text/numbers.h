// Number texts as the game stores and sends them: plain decimal, leading '-' for negatives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skarm {

// Strict 32-bit parse: optional '-' then digits only, nothing else, no overflow.
std::optional<int32_t> parseInt32(std::u16string_view text);
std::optional<int32_t> parseInt32(std::string_view text);

// What the game does with a stored number: anything that is not a number counts as 0.
int32_t parseInt32OrZero(std::u16string_view text);

std::u16string formatInt(int64_t value);

}  // namespace skarm
