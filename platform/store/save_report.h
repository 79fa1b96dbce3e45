// The saves of the device store as text lines, for the fault trials that kill the game and
// then check the store file against what it had reported saved:
//
//   save begin KEY=DIGEST KEY=DIGEST ...   before the commit starts, with every change it carries
//   save done                              once it has committed
//   save failed                            when it did not (nothing of it reached the file)
//
// A key is its code units as hexadecimal (the stored keys are mostly ciphered, so not
// readable anyway); a value is only a digest, since the store holds the account's token.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/store/pref_store.h"

namespace skarm {

std::string saveReportLine(PrefStore::SaveStage stage, const std::vector<PrefStore::Entry>& changes);

// The key and the value digest of an entry, as a report line writes them.
std::string reportedKey(const PrefStore::Entry& entry);
std::string reportedDigest(const PrefStore::Entry& entry);

// Every entry of a store, reported key to digest: what a trial compares.
std::map<std::string, std::string> reportedEntries(const PrefStore& store);

}  // namespace skarm
