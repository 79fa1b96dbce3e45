/*
 * Keeps one constant row per character and derives from the rows each ordered list that callers
 * ask for. A row states its own place in each list, so the rows need not stand in any list's
 * order. The first call for a derived list builds them all together in one static object; later
 * calls only return views of it. The find functions scan the rows directly and need none of the
 * lists. Views, pointers and references handed out all lead to static data, so callers own
 * nothing.
 */
#include "core/roster.h"

#include <algorithm>
#include <array>
#include <vector>

namespace skarm {

namespace {
// Every fighter hits alike for now; one of its own is a different row here.
constexpr FighterStrength kStandard{2200, 6, 5, 1, 3, 1.0f};

// Row order counts for iconValues() and battleIds(), which number entries as they meet them; the
// other lists sort by stated places. Within a column the places must differ, as the sort leaves
// equal ones in no set order. accountPlace must also run from 0 without a gap (0 to 11 here),
// because Account sizes its vector by the number of places and uses the place as the index. The
// array's size must match the number of rows.
constexpr std::array<Character, 13> kRoster{{
    {.displayName = u"Varla",
     .flagKey = u"Varla",
     .battleId = u"varla",
     .selectAction = "loadVarlaScene",
     .iconValue = u"Varla",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {0, "varla"},
     .menuFigure = {0, "VarlaMenu"},
     .menuIcon = {1, "VarlaIcon"},
     .iconAction = "EditIconVarla",
     .accountPlace = 0,
     .loginPercent = 50,
     .showcasePlace = 5,
     .devUnlocks = true},
    {.displayName = u"Nebb",
     .flagKey = u"Nebb",
     .battleId = u"nebb",
     .selectAction = "loadNebbScene",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {11, "nebb"},
     .revealModel = {10, "nebb"},
     .choiceButton = {10, "ButtonNebb"},
     .menuFigure = {12, "NebbMenu"},
     .accountPlace = 11,
     .loginPercent = 80,
     .showcasePlace = 11,
     .shopPrice = 900},
    {.displayName = u"Tarko",
     .flagKey = u"Tarko",
     .battleId = u"tarko",
     .selectAction = "loadTarkoScene",
     .iconValue = u"Tarko",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {2, "tarko"},
     .revealModel = {2, "tarko"},
     .choiceButton = {0, "ButtonTarko"},
     .menuFigure = {1, "TarkoMenu"},
     .menuIcon = {3, "TarkoIcon"},
     .iconAction = "EditIconTarko",
     .accountPlace = 2,
     .loginPercent = 50,
     .showcasePlace = 2,
     .shopPrice = 300,
     .advertPlaces = {1, -1}},
    // Kazo's one battle form keeps its old name; the shop's name table has no entry for it.
    {.displayName = u"Kazo",
     .flagKey = u"Kazo",
     .battleId = u"kazobrown",
     .selectAction = "loadKazoBrownScene",
     .iconValue = u"Kazo",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {7, "kazobrown"},
     .revealModel = {3, "kazo"},
     .choiceButton = {4, "ButtonKazo"},
     .menuFigure = {6, "KazoBrownMenu"},
     .menuIcon = {7, "KazoIcon"},
     .iconAction = "EditIconKazo",
     .accountPlace = 3,
     .loginPercent = 60,
     .showcasePlace = 3,
     .inShopNames = false,
     .advertPlaces = {3, -1},
     .devUnlocks = true,
     .devLocks = true},
    {.displayName = u"Quenna",
     .flagKey = u"Quenna",
     .battleId = u"quenna",
     .selectAction = "loadQuennaScene",
     .iconValue = u"IconQuenna",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {5, "quenna"},
     .revealModel = {5, "quenna"},
     .choiceButton = {2, "ButtonQuenna"},
     .menuFigure = {5, "QuennaMenu"},
     .menuIcon = {5, "QuennaIcon"},
     .iconAction = "EditIconQuenna",
     .accountPlace = 5,
     .loginPercent = 60,
     .showcasePlace = 8,
     .shopPrice = 500,
     .advertPlaces = {4, -1},
     .devUnlocks = true,
     .devLocks = true},
    {.displayName = u"Ravik",
     .flagKey = u"Ravik",
     .battleId = u"ravik",
     .selectAction = "loadRavikScene",
     .iconValue = u"IconRavik",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {6, "ravik"},
     .revealModel = {6, "ravik"},
     .choiceButton = {5, "ButtonRavik"},
     .menuFigure = {4, "RavikMenu"},
     .menuIcon = {4, "RavikIcon"},
     .iconAction = "EditIconRavik",
     .accountPlace = 6,
     .loginPercent = 60,
     .showcasePlace = 1,
     .shopPrice = 500,
     .advertPlaces = {6, -1},
     .devUnlocks = true,
     .devLocks = true},
    {.displayName = u"Zuda",
     .flagKey = u"Zuda",
     .battleId = u"zuda",
     .selectAction = "loadZudaScene",
     .iconValue = u"Zuda",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {3, "zuda"},
     .revealModel = {0, "zuda"},
     .choiceButton = {1, "ButtonZuda"},
     .menuFigure = {8, "ZudaMenu"},
     .menuIcon = {0, "ZudaIcon"},
     .iconAction = "EditIconZuda",
     .accountPlace = 7,
     .loginPercent = 50,
     .showcasePlace = 7,
     .shopPrice = 600,
     .advertPlaces = {7, -1},
     .devUnlocks = true,
     .devLocks = true},
    {.displayName = u"Nilo",
     .flagKey = u"Nilo",
     .battleId = u"nilo",
     .selectAction = "loadNiloScene",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {9, "nilo"},
     .revealModel = {7, "nilo"},
     .choiceButton = {7, "ButtonNilo"},
     .menuFigure = {9, "NiloMenu"},
     .accountPlace = 8,
     .loginPercent = 70,
     .showcasePlace = 9,
     .shopPrice = 600,
     .advertPlaces = {8, -1}},
    {.displayName = u"Ozzi",
     .flagKey = u"Ozzi",
     .battleId = u"ozzi",
     .selectAction = "loadOzziScene",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {10, "ozzi"},
     .revealModel = {8, "ozzi"},
     .choiceButton = {8, "ButtonOzzi"},
     .menuFigure = {10, "OzziMenu"},
     .accountPlace = 9,
     .loginPercent = 70,
     .showcasePlace = 10,
     .shopPrice = 700,
     .advertPlaces = {9, -1}},
    {.displayName = u"Gorv",
     .flagKey = u"Gorv",
     .battleId = u"gorv",
     .selectAction = "loadGorvScene",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {12, "gorv"},
     .revealModel = {9, "gorv"},
     .choiceButton = {9, "ButtonGorv"},
     .menuFigure = {11, "GorvMenu"},
     .accountPlace = 10,
     .loginPercent = 80,
     .showcasePlace = 12,
     .shopPrice = 800,
     .advertPlaces = {10, -1}},
    // Pimi's model has no victory pose.
    {.displayName = u"Pimi",
     .flagKey = u"Pimi",
     .battleId = u"pimi",
     .selectAction = "loadPimiScene",
     .iconValue = u"IconPimi",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {4, "pimi"},
     .revealModel = {4, "pimi"},
     .victoryPose = false,
     .choiceButton = {6, "ButtonPimi"},
     .menuFigure = {3, "PimiMenu"},
     .menuIcon = {6, "PimiIcon"},
     .iconAction = "EditIconPimi",
     .accountPlace = 1,
     .loginPercent = 60,
     .showcasePlace = 4,
     .shopPrice = 300,
     .advertPlaces = {2, 5},
     .devUnlocks = true,
     .devLocks = true},
    {.displayName = u"TIKK",
     .flagKey = u"Tikk",
     .battleId = u"tikk",
     .variantBattleId = u"tikkvirus",
     .selectAction = "loadTIKKScene",
     .variantSelectAction = "loadTIKKVirusScene",
     .iconValue = u"TIKK",
     .playable = true,
     .strength = kStandard,
     .attackType = "Attack",
     .model = {1, "tikk"},
     .variantModel = {8, "tikkvirus"},
     .revealModel = {1, "tikk"},
     .choiceButton = {3, "ButtonTikk"},
     .menuFigure = {2, "TikkMenu"},
     .variantMenuFigure = {7, "TikkVirusMenu"},
     .menuIcon = {8, "TikkIcon"},
     .iconAction = "EditIconTIKK",
     .accountPlace = 4,
     .loginPercent = 50,
     .showcasePlace = 0,
     .variantShowcasePlace = 6,
     .variantShopName = kTikkVirusShopName,
     .shopPrice = 1000,
     .variantShopPrice = 1000,
     .advertPlaces = {0, -1},
     .devUnlocks = true,
     .devLocks = true},
    // Tuvo is a profile icon only.
    {.displayName = u"Tuvo", .iconValue = u"Tuvo", .menuIcon = {2, "TuvoIcon"}, .iconAction = "EditIconTuvo"},
}};

using Key = std::u16string_view Character::*;

// The listed rows (and variants) of one column, in the column's order.
std::vector<RosterListing> listing(Listing Character::*primary, Key primaryKey, Listing Character::*variant = nullptr,
                                   Key variantKey = nullptr) {
  // Each entry is paired with its place so one sort serves every column. The columns come in as
  // pointers to members, which lets the same code list models, buttons, figures and icons.
  std::vector<std::pair<int, RosterListing>> placed;
  for (const Character& c : kRoster) {
    // The entry points at the row itself and takes its key from whichever text column the caller
    // chose.
    if ((c.*primary).listed()) placed.push_back({(c.*primary).place, {&c, false, (c.*primary).name, c.*primaryKey}});
    // A variant gets an entry of its own, marked true and pointing at the same row. Tikk's model
    // stands at place 1 and "tikkvirus" at 8, with other characters between them. With no variant
    // column the test stops at the null pointer, so the null variantKey is never used.
    if (variant && (c.*variant).listed())
      placed.push_back({(c.*variant).place, {&c, true, (c.*variant).name, c.*variantKey}});
  }
  // std::sort rather than std::ranges::sort: the browser build's libc++ 14 has no ranges algorithms.
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<RosterListing> out;
  out.reserve(placed.size());
  for (const auto& [place, entry] : placed) out.push_back(entry);
  return out;
}

// The flag keys (or any text column) of the rows with a place, in that place's order.
template <class Pick>
std::vector<std::u16string_view> ordered(Pick pick) {
  std::vector<std::pair<int, std::u16string_view>> placed;
  // `pick` decides what a row adds: nothing, one entry or several, each with its own place.
  for (const Character& c : kRoster) pick(c, placed);
  // Compares places only. This sort does not keep the order of equal ones, so a `pick` must give
  // distinct numbers.
  std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::u16string_view> out;
  out.reserve(placed.size());
  for (const auto& [place, text] : placed) out.push_back(text);
  return out;
}

// Each member is built from the rows alone and never from another member, so their order here does
// not matter.
struct Derived {
  // Begins Varla, Pimi, Tarko, Kazo, Tikk. A key's position here equals its accountPlace only
  // while the places have no gap, and Account::flag() relies on that.
  std::vector<std::u16string_view> accountOrder = ordered([](const Character& c, auto& out) {
    if (c.accountPlace >= 0) out.push_back({c.accountPlace, c.flagKey});
  });
  std::vector<std::u16string_view> icons = ordered([](const Character& c, auto& out) {
    // The count so far serves as the place, so entries keep the order of the rows and the sort
    // changes nothing.
    if (!c.iconValue.empty()) out.push_back({static_cast<int>(out.size()), c.iconValue});
  });
  std::vector<std::u16string_view> battleIds = ordered([](const Character& c, auto& out) {
    if (!c.battleId.empty()) out.push_back({static_cast<int>(out.size()), c.battleId});
    // The count has grown by now, so a variant directly follows its own character: "tikk", then
    // "tikkvirus".
    if (!c.variantBattleId.empty()) out.push_back({static_cast<int>(out.size()), c.variantBattleId});
  });
  // A variant is shown at a place of its own, 6 for "tikkvirus" against 0 for "tikk". The list
  // begins tikk, ravik, tarko, kazobrown.
  std::vector<std::u16string_view> showcase = ordered([](const Character& c, auto& out) {
    if (c.showcasePlace >= 0) out.push_back({c.showcasePlace, c.battleId});
    if (c.variantShowcasePlace >= 0) out.push_back({c.variantShowcasePlace, c.variantBattleId});
  });
  std::vector<std::u16string_view> shopNames = ordered([](const Character& c, auto& out) {
    // Uses the showcase's places but skips rows kept out of the shop's names. Kazo, at place 3, is
    // one, so from there on a position in this list does not match the same position in
    // `showcase`.
    if (c.showcasePlace >= 0 && c.inShopNames) out.push_back({c.showcasePlace, c.flagKey});
    if (c.variantShowcasePlace >= 0) out.push_back({c.variantShowcasePlace, c.variantShopName});
  });
  std::vector<std::u16string_view> advert = ordered([](const Character& c, auto& out) {
    // One character may fill two places: Pimi has 2 and 5 and so appears twice. A place of -1 is
    // an unused one.
    for (int8_t place : c.advertPlaces)
      if (place >= 0) out.push_back({place, c.flagKey});
  });
  std::vector<std::u16string_view> boxes = ordered([](const Character& c, auto& out) {
    // The starter is left out; the rest keep the account's order.
    if (c.accountPlace >= 0 && c.flagKey != kStarterFlagKey) out.push_back({c.accountPlace, c.flagKey});
  });
  // Cheapest first, and at equal prices by account place: at 300 Pimi (place 1) comes before Tarko
  // (place 2).
  std::vector<DefaultOffer> offers = [] {
    struct Placed {
      int32_t price;
      int place;
      DefaultOffer offer;
    };
    std::vector<Placed> placed;
    for (const Character& c : kRoster) {
      // A price of 0 or less makes no offer. The place is doubled to leave an odd number free for
      // the variant: Tikk, at account place 4, gets 8 and its variant 9, so at their shared price
      // of 1000 the variant comes second.
      if (c.shopPrice > 0) placed.push_back({c.shopPrice, 2 * c.accountPlace, {c.flagKey, c.shopPrice}});
      if (c.variantShopPrice > 0)
        placed.push_back({c.variantShopPrice, 2 * c.accountPlace + 1, {c.variantShopName, c.variantShopPrice}});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
      // No two offers share a place, so this settles every tie and the result does not depend on
      // the sort being stable.
      return a.price != b.price ? a.price < b.price : a.place < b.place;
    });
    std::vector<DefaultOffer> list;
    list.reserve(placed.size());
    for (const Placed& p : placed) list.push_back(p.offer);
    return list;
  }();
  std::vector<const Character*> screen = [] {
    std::vector<const Character*> order;
    order.reserve(kRoster.size());
    for (const Character& c : kRoster) order.push_back(&c);
    // The starter ranks -1 and leads whatever its button says. A row without a button ranks as the
    // roster's size, 13, beyond the highest button place, 10, and so goes last.
    const auto rank = [](const Character* c) {
      if (c->flagKey == kStarterFlagKey) return -1;
      return c->choiceButton.listed() ? static_cast<int>(c->choiceButton.place) : static_cast<int>(kRoster.size());
    };
    // Stable, so rows without a button, which share one rank, stay in the order of the roster.
    std::stable_sort(order.begin(), order.end(),
                     [&rank](const Character* a, const Character* b) { return rank(a) < rank(b); });
    return order;
  }();
  // Keyed by battle id, since a variant has a battle id of its own but shares its character's flag
  // key.
  std::vector<RosterListing> models = listing(&Character::model, &Character::battleId, &Character::variantModel,
                                              &Character::variantBattleId);
  // Keyed by flag key and without variants: a variant has no entry here or among the choice
  // buttons.
  std::vector<RosterListing> reveal = listing(&Character::revealModel, &Character::flagKey);
  std::vector<RosterListing> choice = listing(&Character::choiceButton, &Character::flagKey);
  std::vector<RosterListing> menuFigures = listing(&Character::menuFigure, &Character::battleId,
                                                   &Character::variantMenuFigure, &Character::variantBattleId);
  // Keyed by icon value, which also takes in Tuvo, a row without a battle id, at place 2.
  std::vector<RosterListing> menuIcons = listing(&Character::menuIcon, &Character::iconValue);
};

// Made once, on first use, from the rows above.
const Derived& derived() {
  // A static inside a function is made when first reached, even if that is during another global's
  // construction, and C++ lets just one thread build it. An Account made before main() therefore
  // still finds its character order ready.
  static const Derived kDerived;
  return kDerived;
}

}  // namespace

// Gives the rows in their written order and does not build the derived lists.
std::span<const Character> roster() { return kRoster; }
std::span<const std::u16string_view> accountCharacterOrder() { return derived().accountOrder; }
std::span<const std::u16string_view> iconValues() { return derived().icons; }
std::span<const std::u16string_view> battleIds() { return derived().battleIds; }
std::span<const std::u16string_view> shopModelNames() { return derived().shopNames; }
std::span<const std::u16string_view> advertPrizes() { return derived().advert; }
std::span<const DefaultOffer> defaultShopOffers() { return derived().offers; }
std::span<const std::u16string_view> boxCharacters() { return derived().boxes; }
std::span<const std::u16string_view> showcaseBattleIds() { return derived().showcase; }
std::span<const Character* const> screenOrder() { return derived().screen; }
std::span<const RosterListing> modelListing() { return derived().models; }
std::span<const RosterListing> revealListing() { return derived().reveal; }
std::span<const RosterListing> choiceListing() { return derived().choice; }
std::span<const RosterListing> menuFigureListing() { return derived().menuFigures; }
std::span<const RosterListing> menuIconListing() { return derived().menuIcons; }

const Character* findByFlagKey(std::u16string_view flagKey) {
  // Refused first, because a row with an empty flag key would otherwise match. The comparison is
  // exact, case included: "Tikk" finds a row, while the display name "TIKK" does not.
  if (flagKey.empty()) return nullptr;
  for (const auto& c : kRoster)
    if (c.flagKey == flagKey) return &c;
  return nullptr;
}

// A variant's id finds its character's row: "tikk" and "tikkvirus" return the same pointer, so a
// caller that needs to tell them apart must compare the id itself.
const Character* findByBattleId(std::u16string_view battleId) {
  if (battleId.empty()) return nullptr;
  for (const auto& c : kRoster)
    if (c.battleId == battleId || (!c.variantBattleId.empty() && c.variantBattleId == battleId)) return &c;
  return nullptr;
}

const Character& chosenCharacter(std::u16string_view battleId) {
  if (const Character* c = findByBattleId(battleId)) return *c;
  // An empty or unknown id falls back to the starter. The dereference needs a row whose flag key
  // is kStarterFlagKey, so that row must stay in the roster.
  return *findByFlagKey(kStarterFlagKey);
}

}  // namespace skarm
