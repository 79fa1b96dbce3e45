// A character's ownership flag: the entry under the ciphered name whose ciphered value is
// "True" when the player owns the character. Boxes and the shop write it for whatever name
// the server sends, so it is written here for any name, not only the twelve of the roster.
#pragma once

#include <string>
#include <string_view>

namespace skarm {

class PrefStore;
class UtilsMy;

inline constexpr std::u16string_view kOwned = u"True";

std::u16string readOwnershipFlag(const PrefStore& store, const UtilsMy& utils, std::u16string_view name);
void writeOwnershipFlag(PrefStore& store, const UtilsMy& utils, std::u16string_view name, std::u16string_view value);

}  // namespace skarm
