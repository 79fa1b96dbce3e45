/*
 * Turns a preference store into JSON in two forms and writes single entries back. The readable
 * dump takes a copy of the entries and passes over it twice, catalogue keys first and leftovers
 * second, with one flag per entry so that none is listed twice. Its lines gather in DumpLines,
 * which keeps the names unique, before the object is put together. The raw form skips the
 * catalogue and the cipher. Setting a value checks name and number before StoredPrefs is touched.
 */
#include "app/store_tool.h"

#include <set>

#include "core/store_keys.h"
#include "core/stored_prefs.h"
#include "core/utils_my.h"
#include "platform/json/json_record.h"
#include "platform/store/pref_store.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

// Text as its UTF-16 numbers, so "AB" gives [65, 66] and empty text gives []. Ciphered text that
// is not well-formed UTF-16 comes through unchanged this way.
std::string codeUnits(std::u16string_view text) {
  std::string out = "[";
  for (size_t i = 0; i < text.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(static_cast<unsigned>(text[i]));
  }
  return out + "]";
}

struct DumpLine {
  std::u16string name;
  std::string value;  // JSON
};

// Integers return before keyInfo is looked at, so ciphering concerns text alone. A null keyInfo
// means an entry outside the catalogue, whose text is quoted as stored.
std::string valueJson(const UtilsMy& utils, const PrefStore::Entry& e, const PrefKeySpec* keyInfo) {
  if (e.isInt) return std::to_string(e.number);
  // The token is the account's password: a dump shows only that there is one. Whoever
  // really needs its code units asks for --raw.
  if (keyInfo && keyInfo->name == keys::Token)
    return jsonQuote(u"<hidden: " + formatInt(static_cast<int64_t>(e.text.size())) + u" code units>");
  return jsonQuote(keyInfo && keyInfo->valueCiphered ? utils.Cipher(e.text) : e.text);
}

struct DumpLines {
  std::vector<DumpLine> lines;
  std::set<std::u16string> names;

  void add(const std::u16string& name, std::string value) {
    // Two stored keys can come to the same shown name only through keys written in a wrong
    // form; the later one gets a mark so the object keeps unique names and loses nothing.
    std::u16string shownName = name;
    // Counting starts at 2: a name met three times is listed as name, name (2), name (3).
    for (int n = 2; names.count(shownName); ++n) shownName = name + u" (" + formatInt(n) + u")";
    names.insert(shownName);
    lines.push_back({std::move(shownName), std::move(value)});
  }
};

}  // namespace

std::string storeDumpJson(const PrefStore& store) {
  const UtilsMy utils;
  const auto entries = store.entries();
  std::vector<bool> shown(entries.size(), false);
  DumpLines dump;
  auto valueOf = [&](const PrefStore::Entry& e, const PrefKeySpec* keyInfo) { return valueJson(utils, e, keyInfo); };
  auto add = [&](const std::u16string& name, std::string value) { dump.add(name, std::move(value)); };

  // Catalogue entries first, in catalogue order.
  for (const PrefKeySpec& keyInfo : prefCatalogue()) {
    // The stored form of the key is built from the catalogue name, since entries are compared by
    // the key they are stored under.
    const std::u16string key = keyInfo.keyCiphered ? utils.Cipher(keyInfo.name) : std::u16string(keyInfo.name);
    for (size_t i = 0; i < entries.size(); ++i) {
      if (shown[i] || entries[i].key != key) continue;
      shown[i] = true;
      add(std::u16string(keyInfo.name), valueOf(entries[i], &keyInfo));
    }
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (shown[i]) continue;
    // The same Cipher call that makes a stored key from a name turns it back here. Passing the
    // found keyInfo on keeps the token hidden under such a key too.
    const std::u16string deciphered = utils.Cipher(entries[i].key);
    if (const PrefKeySpec* keyInfo = findPrefKey(deciphered)) add(deciphered, valueOf(entries[i], keyInfo));
    else add(entries[i].key, valueOf(entries[i], nullptr));
  }

  const std::vector<DumpLine>& lines = dump.lines;
  if (lines.empty()) return "{}\n";
  std::string out = "{";
  for (size_t i = 0; i < lines.size(); ++i)
    out += (i ? ",\n  " : "\n  ") + jsonQuote(lines[i].name) + ": " + lines[i].value;
  return out + "\n}\n";
}

std::string storeRawJson(const PrefStore& store) {
  const auto entries = store.entries();
  if (entries.empty()) return "[]\n";
  std::string out = "[";
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    out += i ? ",\n  " : "\n  ";
    out += "{\"key\": " + codeUnits(e.key) + ", \"type\": " + (e.isInt ? "\"int\"" : "\"string\"") +
           ", \"value\": " + (e.isInt ? std::to_string(e.number) : codeUnits(e.text)) + "}";
  }
  return out + "\n]\n";
}

bool storeSet(PrefStore& store, const std::string& name, const std::string& value, std::string& error) {
  const std::u16string key = fromUtf8(name);
  const PrefKeySpec* keyInfo = findPrefKey(key);
  if (!keyInfo) {
    error = "\"" + name + "\" is not a store key the game uses; see `skarm store dump` for the names";
    return false;
  }
  StoredPrefs prefs(store);
  if (keyInfo->type == PrefType::Int) {
    // A value that does not parse returns before setInt and save, so the entry keeps what it had.
    const auto number = parseInt32(std::string_view(value));
    if (!number) {
      error = "\"" + name + "\" holds a 32-bit integer; \"" + value + "\" is not one";
      return false;
    }
    prefs.setInt(key, *number);
  } else {
    prefs.setString(key, fromUtf8(value));
  }
  if (!prefs.save()) {
    error = "the store could not be saved: " + store.lastError();
    return false;
  }
  return true;
}

}  // namespace skarm
