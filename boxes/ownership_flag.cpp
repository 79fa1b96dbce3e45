/*
 * Keeps a flag per character with both key and value ciphered, so a lookup works only while
 * EncryptPrefs gives the same key for the same name.
 */
#include "boxes/ownership_flag.h"

#include "core/utils_my.h"
#include "platform/store/pref_store.h"

namespace skarm {

std::u16string readOwnershipFlag(const PrefStore& store, const UtilsMy& utils, std::u16string_view name) {
  return utils.DecryptPrefs(store.getString(utils.EncryptPrefs(name)));
}

void writeOwnershipFlag(PrefStore& store, const UtilsMy& utils, std::u16string_view name, std::u16string_view value) {
  store.setString(utils.EncryptPrefs(name), utils.EncryptPrefs(value));
}

}  // namespace skarm
