// The one table of the game's characters: every form a character's name takes, its look's
// key, its strength and attack, and the names the scenes' fields and actions give it. Every
// per-character list of the game and the server is derived from these rows; adding a
// character is one row here plus its look in the look library.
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

// A character's entry in one list whose order is fixed elsewhere (a controller's scene
// fields, a record): the name the list gives it and its place there. `place` is -1 when the
// character is not in that list. Names are string literals, so `name.data()` ends in NUL.
struct Listing {
  int8_t place = -1;
  std::string_view name;

  constexpr bool listed() const { return place >= 0; }
};

struct Character {
  std::u16string_view displayName{};
  std::u16string_view flagKey{};          // store flag, Account member, box and shop name; empty for Tuvo
  std::u16string_view battleId{};         // "SkarmerBattle" value and model key; empty for Tuvo
  std::u16string_view variantBattleId{};  // second battle form (Tikk's virus variant) or empty
  std::string_view selectAction{};        // menu action that chooses it
  std::string_view variantSelectAction{};
  std::u16string_view iconValue{};  // profile icon value or empty
  bool playable = false;

  FighterStrength strength{};     // the player's fighter when this character is chosen
  std::string_view attackType{};  // component type of its attack, as registered; empty for Tuvo

  // The battle camera's and the chasers' model fields (named as the battle identifiers).
  Listing model{}, variantModel{};
  // The reveal's model field, keyed by the flag key; whether the reveal poses that model.
  Listing revealModel{};
  bool victoryPose = true;
  Listing choiceButton{};                     // the character choice screen's button field
  Listing menuFigure{}, variantMenuFigure{};  // the menu's figure fields, keyed by battle identifier
  Listing menuIcon{};                         // the menu's picture field for the icon value
  std::string_view iconAction{};              // the icon choice screen's action; empty without an icon
  int8_t accountPlace = -1;
  int8_t loginPercent = -1;  // the login's progress step ("50%") that copies its flag                   // among the
                             // Account record's character members
  // The character shop's showcase (the primary and the variant), and whether the shop's
  // name table can lead to it: Kazo stands in the showcase but no name selects it.
  int8_t showcasePlace = -1, variantShowcasePlace = -1;
  bool inShopNames = true;
  std::u16string_view variantShopName{};  // the shop-slot name of the variant
  // The server's default shop prices (0: not offered); offers stand by price, then in the
  // Account record's order, a variant after its character.
  int32_t shopPrice = 0, variantShopPrice = 0;
  // Where a finished advert's draw on the device can land on it (-1: nowhere); a character
  // with two places comes up twice as often.
  int8_t advertPlaces[2] = {-1, -1};
  // Whether the developer panel's unlock-all and lock-all touch its flag: the characters that
  // came later are touched by neither, and the starter is never locked.
  bool devUnlocks = false, devLocks = false;
};

// One entry of a list derived from the rows, in that list's order: the character, whether
// it is the character's variant, the name the list gives it and the key it is found by.
struct RosterListing {
  const Character* character;
  bool variant;
  std::string_view name;
  std::u16string_view key;
};

// Roster order: the order of the roster table (Varla first, Tuvo last).
std::span<const Character> roster();

// The twelve playable characters' flag keys in the order of the Account record's members.
std::span<const std::u16string_view> accountCharacterOrder();

// The nine profile icon values, in roster order.
std::span<const std::u16string_view> iconValues();

// The thirteen battle identifiers, in roster order, each variant after its character.
std::span<const std::u16string_view> battleIds();

// The shop slot names the character shop has a model for ("Tikk_Virus" included), in the
// order of its name table. The shop shows its first model for any other name, so the server
// offers none but these.
std::span<const std::u16string_view> shopModelNames();

// The eleven places of the device's advert draw, as flag keys.
std::span<const std::u16string_view> advertPrizes();

// A shop offer of the server's defaults: a shop-slot name and its price.
struct DefaultOffer {
  std::u16string_view name;
  int32_t price;
};
std::span<const DefaultOffer> defaultShopOffers();

// The characters a box can give: every one the Account record holds but the starter, who is
// owned from the start.
std::span<const std::u16string_view> boxCharacters();

// The character shop's showcase: the battle identifiers of its models, in scene order.
std::span<const std::u16string_view> showcaseBattleIds();

// The order the screens that choose a character or an icon show them in: the starter, then
// the others by their button's place on the character choice screen, then those without one
// (Tuvo), in roster order.
std::span<const Character* const> screenOrder();

// The per-character scene fields, each in its controller's order, keyed as noted above.
std::span<const RosterListing> modelListing();       // by battle identifier
std::span<const RosterListing> revealListing();      // by flag key
std::span<const RosterListing> choiceListing();      // by flag key
std::span<const RosterListing> menuFigureListing();  // by battle identifier
std::span<const RosterListing> menuIconListing();    // by icon value

const Character* findByFlagKey(std::u16string_view flagKey);
const Character* findByBattleId(std::u16string_view battleId);  // variants included
// The character a stored "SkarmerBattle" value chooses; the starter for any other value, as
// the menu and the battle camera do.
const Character& chosenCharacter(std::u16string_view battleId);

inline constexpr std::u16string_view kTikkVirusShopName = u"Tikk_Virus";
inline constexpr std::u16string_view kStarterFlagKey = u"Varla";

}  // namespace skarm
