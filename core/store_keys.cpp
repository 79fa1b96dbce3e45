/*
 * Builds the key catalogue on first use, from two fixed tables with the characters' ownership
 * flags between them, and answers lookups by scanning it. The vector is not changed afterwards, so
 * the span and the entry pointers handed out stay valid while the program runs.
 */
#include "core/store_keys.h"

#include <array>
#include <vector>

#include "core/roster.h"

namespace skarm {

namespace {
using enum PrefType;
// These fill both the key and the value column: Trophies, with kCiphered before Int and kPlain
// after it, has a ciphered name and a plain number.
constexpr bool kCiphered = true;
constexpr bool kPlain = false;

// The keys before the characters' ownership flags, then those after them.
constexpr std::array<PrefKeySpec, 5> kBeforeFlags{{
    // name                  key         type    value
    {keys::Token, kCiphered, String, kPlain},
    {keys::Tag, kCiphered, String, kCiphered},
    {keys::Coins, kCiphered, String, kCiphered},
    {keys::Gems, kCiphered, String, kCiphered},
    {keys::Trophies, kCiphered, Int, kPlain},
}};
// Int rows keep a plain value because StoredPrefs::getInt and setInt never look at valueCiphered.
constexpr std::array<PrefKeySpec, 14> kAfterFlags{{
    {keys::NamePlayer, kCiphered, String, kCiphered},
    {keys::PlayerIcon, kCiphered, String, kCiphered},
    {keys::GameMode, kCiphered, String, kPlain},
    {keys::SkarmerBattle, kCiphered, String, kPlain},
    {keys::NewSkarmer, kCiphered, String, kPlain},
    {keys::Camera3D, kCiphered, String, kCiphered},
    {keys::LastOpenBoxTime, kCiphered, String, kCiphered},
    {keys::LastOpenBoxBigTime, kCiphered, String, kCiphered},
    {keys::BoxCode, kPlain, Int, kPlain},
    {keys::CoinsNew, kPlain, Int, kPlain},
    {keys::GemsNew, kPlain, Int, kPlain},
    {keys::Reason, kPlain, String, kPlain},
    {keys::Music, kPlain, String, kPlain},
    {keys::Sounds, kPlain, String, kPlain},
}};
// Every character's flag, in the Account record's order, between the two.
std::vector<PrefKeySpec> makeCatalogue() {
  std::vector<PrefKeySpec> out(kBeforeFlags.begin(), kBeforeFlags.end());
  // Only a view of the flag's name is kept, so its text must outlive the catalogue.
  for (std::u16string_view flag : accountCharacterOrder()) out.push_back({flag, kCiphered, String, kCiphered});
  out.insert(out.end(), kAfterFlags.begin(), kAfterFlags.end());
  return out;
}

const std::vector<PrefKeySpec>& catalogue() {
  static const std::vector<PrefKeySpec> kCatalogue = makeCatalogue();
  return kCatalogue;
}

}  // namespace

std::span<const PrefKeySpec> prefCatalogue() { return catalogue(); }

// The match is exact, case included: "coins" is found, "Coins" is not.
const PrefKeySpec* findPrefKey(std::u16string_view name) {
  for (const auto& entry : catalogue())
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace skarm
