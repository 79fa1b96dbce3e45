// The device store's key catalogue: every key the game uses and how it is written.
// Controllers read and write through StoredPrefs (core/stored_prefs.h), which applies
// these encodings, so no controller repeats a cipher call for a key.
#pragma once

#include <span>
#include <string_view>

namespace skarm {

enum class PrefType { String, Int };

struct PrefKeySpec {
  std::u16string_view name;
  bool keyCiphered;
  PrefType type;
  bool valueCiphered;
};

namespace keys {
inline constexpr std::u16string_view Token = u"Token";
inline constexpr std::u16string_view Tag = u"tag";
inline constexpr std::u16string_view Coins = u"coins";
inline constexpr std::u16string_view Gems = u"gems";
inline constexpr std::u16string_view Trophies = u"trophies";
inline constexpr std::u16string_view NamePlayer = u"namePlayer";
inline constexpr std::u16string_view PlayerIcon = u"playerIcon";
inline constexpr std::u16string_view GameMode = u"GameMode";
inline constexpr std::u16string_view SkarmerBattle = u"SkarmerBattle";
inline constexpr std::u16string_view NewSkarmer = u"newSkarmer";
inline constexpr std::u16string_view Camera3D = u"3DCAME";
inline constexpr std::u16string_view LastOpenBoxTime = u"lastOpenBoxTime";
inline constexpr std::u16string_view LastOpenBoxBigTime = u"lastOpenBoxBigTime";
inline constexpr std::u16string_view BoxCode = u"boxCode";
inline constexpr std::u16string_view CoinsNew = u"coinsNew";
inline constexpr std::u16string_view GemsNew = u"gemsNew";
inline constexpr std::u16string_view Reason = u"Reason";
inline constexpr std::u16string_view Music = u"music";
inline constexpr std::u16string_view Sounds = u"sounds";
}  // namespace keys

// The whole catalogue, the twelve character flags included (keyed by their flag-key names).
std::span<const PrefKeySpec> prefCatalogue();

// nullptr for a name that is not in the catalogue.
const PrefKeySpec* findPrefKey(std::u16string_view name);

}  // namespace skarm
