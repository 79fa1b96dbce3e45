/*
 * Turns a store's entries into plain text built from hexadecimal digits. The line for a starting
 * save and the map of a whole store get their keys and digests from the same two functions, so
 * what was announced can be compared with what a store holds as strings. No state is kept between
 * calls.
 */
#include "platform/store/save_report.h"

#include <cstdint>

namespace skarm {

namespace {

// Fills from the last digit backwards, so small values keep their leading zeros: 0x41 in 4 digits
// gives 0041.
std::string hexDigits(uint64_t value, int digits) {
  std::string out(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<size_t>(i)] = "0123456789abcdef"[value & 0xf];
  return out;
}

// 64-bit FNV-1a: enough to tell values apart in a trial, and no way back to a token.
uint64_t fnv1a(uint64_t hash, uint16_t unit) {
  // Low byte first, whatever the machine's byte order: 0x0141 feeds 0x41, then 0x01.
  for (int shift = 0; shift < 16; shift += 8) {
    hash ^= (unit >> shift) & 0xffu;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace

std::string reportedKey(const PrefStore::Entry& entry) {
  std::string out;
  out.reserve(entry.key.size() * 4);
  for (char16_t unit : entry.key) out += hexDigits(unit, 4);
  return out;
}

std::string reportedDigest(const PrefStore::Entry& entry) {
  uint64_t hash = 0xcbf29ce484222325ull;
  if (entry.isInt) {
    const auto bits = static_cast<uint32_t>(entry.number);
    hash = fnv1a(fnv1a(hash, static_cast<uint16_t>(bits & 0xffffu)), static_cast<uint16_t>(bits >> 16));
    // The prefix keeps the integer 65 apart from a text of the units 0x0041 0x0000, which hashes
    // the same.
    return "i" + hexDigits(hash, 16);
  }
  for (char16_t unit : entry.text) hash = fnv1a(hash, unit);
  return "s" + hexDigits(hash, 16);
}

std::string saveReportLine(PrefStore::SaveStage stage, const std::vector<PrefStore::Entry>& changes) {
  switch (stage) {
    case PrefStore::SaveStage::Committed: return "save done";
    case PrefStore::SaveStage::Failed: return "save failed";
    case PrefStore::SaveStage::Starting: break;
  }
  std::string line = "save begin";
  for (const PrefStore::Entry& entry : changes) line += " " + reportedKey(entry) + "=" + reportedDigest(entry);
  return line;
}

std::map<std::string, std::string> reportedEntries(const PrefStore& store) {
  std::map<std::string, std::string> out;
  for (const PrefStore::Entry& entry : store.entries()) out.emplace(reportedKey(entry), reportedDigest(entry));
  return out;
}

}  // namespace skarm
