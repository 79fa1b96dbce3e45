/*
 * Turns a catalogue name into the key as stored, and a value to or from its stored form, as the
 * entry from findPrefKey directs. Reading and writing make the same Cipher call, so a value
 * survives the round trip only while ciphering twice restores the text.
 */
#include "core/stored_prefs.h"

#include "platform/store/pref_store.h"
#include "platform/text/numbers.h"

namespace skarm {

std::u16string StoredPrefs::keyOf(const PrefKeySpec* entry, std::u16string_view name) const {
  return entry && entry->keyCiphered ? utils_.Cipher(name) : std::u16string(name);
}

std::u16string StoredPrefs::readString(const PrefKeySpec* entry, const std::u16string& key) const {
  std::u16string stored = store_.getString(key);
  return entry && entry->valueCiphered ? utils_.Cipher(stored) : stored;
}

std::u16string StoredPrefs::storedKey(std::u16string_view name) const { return keyOf(findPrefKey(name), name); }

std::u16string StoredPrefs::getString(std::u16string_view name) const {
  const PrefKeySpec* entry = findPrefKey(name);
  return readString(entry, keyOf(entry, name));
}

// The fallback is plain text and is returned without passing through the cipher. It stands in for
// an absent key only: a stored empty text does not select it.
std::u16string StoredPrefs::getString(std::u16string_view name, std::u16string_view fallback) const {
  const PrefKeySpec* entry = findPrefKey(name);
  const std::u16string key = keyOf(entry, name);
  if (!store_.hasKey(key)) return std::u16string(fallback);
  return readString(entry, key);
}

void StoredPrefs::setString(std::u16string_view name, std::u16string_view plainValue) {
  const PrefKeySpec* entry = findPrefKey(name);
  store_.setString(keyOf(entry, name),
                   entry && entry->valueCiphered ? utils_.Cipher(plainValue) : std::u16string(plainValue));
}

int32_t StoredPrefs::getInt(std::u16string_view name, int32_t fallback) const {
  return store_.getInt(storedKey(name), fallback);
}

void StoredPrefs::setInt(std::u16string_view name, int32_t value) { store_.setInt(storedKey(name), value); }

// Goes through getString, so a count kept as ciphered text, such as "coins", is deciphered before
// it is parsed; getInt would skip that step.
int32_t StoredPrefs::getNumber(std::u16string_view name) const { return parseInt32OrZero(getString(name)); }

bool StoredPrefs::hasKey(std::u16string_view name) const { return store_.hasKey(storedKey(name)); }

// Neither setter calls this, so saving is the caller's own step.
bool StoredPrefs::save() { return store_.save(); }

}  // namespace skarm
