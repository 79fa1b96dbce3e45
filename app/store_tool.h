// `skarm store dump` and `skarm store set`: the device store read and written by QA and
// tests the way the game itself reads and writes it.
#pragma once

#include <cstdio>
#include <string>

namespace skarm {

class PrefStore;

// The store as one JSON object: catalogue names and values deciphered as the catalogue
// says, integer entries as numbers. Entries outside the catalogue appear under their key
// deciphered when that gives a catalogue name (a key written in the wrong form), else under
// the key as stored, with the value as stored.
std::string storeDumpJson(const PrefStore& store);

// Every entry exactly as stored: [{"key": [code units], "type": "string", "value": [...]},
// {"key": [...], "type": "int", "value": 16}, ...].
std::string storeRawJson(const PrefStore& store);

// Writes one catalogue entry with its encoding and saves. False and `error` for a name that
// is not in the catalogue, an integer entry given something that is not a 32-bit integer,
// or a store that cannot save.
bool storeSet(PrefStore& store, const std::string& name, const std::string& value, std::string& error);

}  // namespace skarm
