/*
 * Finds a character's ownership text by using its roster row's accountPlace as the index into the
 * account's vector.
 */
#include "core/records.h"

namespace skarm {

const std::u16string* Account::flag(std::u16string_view k) const {
  const Character* c = findByFlagKey(k);
  if (!c || c->accountPlace < 0) return nullptr;
  return &characters[static_cast<size_t>(c->accountPlace)];
}

std::u16string* Account::flag(std::u16string_view k) {
  return const_cast<std::u16string*>(static_cast<const Account*>(this)->flag(k));
}

}  // namespace skarm
