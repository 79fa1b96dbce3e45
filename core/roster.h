// Every character of the game with every form its name takes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace skarm {

// How hard one fighter hits and how much it takes, under the names of the Health and Attack
// fields they fill.
struct FighterStrength {
  int32_t maximumHp = 100;
  int32_t damage = 10;
  int32_t projectilesCount = 5;
  int32_t attackDuration = 1;
  int32_t maxAttackCount = 3;
  float reloadingTime = 1.0f;
};

struct Character {
  std::u16string_view displayName;
  std::u16string_view flagKey;          // store flag, Account member, box and shop name; empty for Tuvo
  std::u16string_view battleId;         // "SkarmerBattle" value; empty for Tuvo
  std::u16string_view variantBattleId;  // second battle form (Tikk's virus variant) or empty
  std::string_view selectAction;        // menu action that chooses it
  std::string_view variantSelectAction;
  std::u16string_view iconValue;  // profile icon value or empty
  bool playable;
  FighterStrength strength;     // the player's fighter when this character is chosen
  std::string_view attackType;  // component type of its attack, as registered; empty for Tuvo
};

// Roster order: the order of the roster table (Varla first, Tuvo last).
std::span<const Character> roster();

// The twelve playable characters in the order of the Account record's members.
std::span<const std::u16string_view> accountCharacterOrder();

// The nine profile icon values.
std::span<const std::u16string_view> iconValues();

// The thirteen battle identifiers.
std::span<const std::u16string_view> battleIds();

// The shop slot names the character shop has a model for ("Tikk_Virus" included). The shop
// shows its first model for any other name, so the server offers none but these.
std::span<const std::u16string_view> shopModelNames();

const Character* findByFlagKey(std::u16string_view flagKey);
const Character* findByBattleId(std::u16string_view battleId);  // variants included
// The character a stored "SkarmerBattle" value chooses; the starter for any other value, as
// the menu and the battle camera do.
const Character& chosenCharacter(std::u16string_view battleId);

inline constexpr std::u16string_view kTikkVirusShopName = u"Tikk_Virus";
inline constexpr std::u16string_view kStarterFlagKey = u"Varla";

}  // namespace skarm
