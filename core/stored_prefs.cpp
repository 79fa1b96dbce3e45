#include "core/stored_prefs.h"

#include "platform/store/pref_store.h"
#include "platform/text/numbers.h"

namespace skarm {

std::u16string StoredPrefs::storedKey(std::u16string_view name) const {
  const PrefKeySpec* entry = findPrefKey(name);
  return entry && entry->keyCiphered ? utils_.Cipher(name) : std::u16string(name);
}

std::u16string StoredPrefs::getString(std::u16string_view name) const {
  const PrefKeySpec* entry = findPrefKey(name);
  std::u16string stored = store_.getString(storedKey(name));
  return entry && entry->valueCiphered ? utils_.Cipher(stored) : stored;
}

std::u16string StoredPrefs::getString(std::u16string_view name, std::u16string_view fallback) const {
  const std::u16string key = storedKey(name);
  if (!store_.hasKey(key)) return std::u16string(fallback);
  return getString(name);
}

void StoredPrefs::setString(std::u16string_view name, std::u16string_view plainValue) {
  const PrefKeySpec* entry = findPrefKey(name);
  store_.setString(storedKey(name), entry && entry->valueCiphered ? utils_.Cipher(plainValue)
                                                                : std::u16string(plainValue));
}

int32_t StoredPrefs::getInt(std::u16string_view name, int32_t fallback) const {
  return store_.getInt(storedKey(name), fallback);
}

void StoredPrefs::setInt(std::u16string_view name, int32_t value) { store_.setInt(storedKey(name), value); }

int32_t StoredPrefs::getNumber(std::u16string_view name) const { return parseInt32OrZero(getString(name)); }

bool StoredPrefs::hasKey(std::u16string_view name) const { return store_.hasKey(storedKey(name)); }

bool StoredPrefs::save() { return store_.save(); }

}  // namespace skarm
