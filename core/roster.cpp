#include "core/roster.h"

#include <array>

namespace skarm {

namespace {
// Every fighter hits alike for now; one of its own is a different row here.
constexpr FighterStrength kStandard{2200, 6, 5, 1, 3, 1.0f};

constexpr std::array<Character, 13> kRoster{{
    {u"Varla", u"Varla", u"varla", u"", "loadVarlaScene", "", u"Varla", true, kStandard, "Attack"},
    {u"Nebb", u"Nebb", u"nebb", u"", "loadNebbScene", "", u"", true, kStandard, "Attack"},
    {u"Tarko", u"Tarko", u"tarko", u"", "loadTarkoScene", "", u"Tarko", true, kStandard, "Attack"},
    {u"Kazo", u"Kazo", u"kazobrown", u"", "loadKazoBrownScene", "", u"Kazo", true, kStandard, "Attack"},
    {u"Quenna", u"Quenna", u"quenna", u"", "loadQuennaScene", "", u"IconQuenna", true, kStandard, "Attack"},
    {u"Ravik", u"Ravik", u"ravik", u"", "loadRavikScene", "", u"IconRavik", true, kStandard, "Attack"},
    {u"Zuda", u"Zuda", u"zuda", u"", "loadZudaScene", "", u"Zuda", true, kStandard, "Attack"},
    {u"Nilo", u"Nilo", u"nilo", u"", "loadNiloScene", "", u"", true, kStandard, "Attack"},
    {u"Ozzi", u"Ozzi", u"ozzi", u"", "loadOzziScene", "", u"", true, kStandard, "Attack"},
    {u"Gorv", u"Gorv", u"gorv", u"", "loadGorvScene", "", u"", true, kStandard, "Attack"},
    {u"Pimi", u"Pimi", u"pimi", u"", "loadPimiScene", "", u"IconPimi", true, kStandard, "Attack"},
    {u"TIKK", u"Tikk", u"tikk", u"tikkvirus", "loadTIKKScene", "loadTIKKVirusScene", u"TIKK", true, kStandard,
     "Attack"},
    {u"Tuvo", u"", u"", u"", "", "", u"Tuvo", false, {}, ""},
}};

constexpr std::array<std::u16string_view, 12> kAccountOrder{u"Varla", u"Pimi", u"Tarko", u"Kazo", u"Tikk", u"Quenna",
                                                            u"Ravik", u"Zuda", u"Nilo",  u"Ozzi", u"Gorv", u"Nebb"};

constexpr std::array<std::u16string_view, 9> kIcons{u"Varla", u"Tarko",    u"Kazo", u"IconQuenna", u"IconRavik",
                                                    u"Zuda",  u"IconPimi", u"TIKK", u"Tuvo"};

constexpr std::array<std::u16string_view, 13> kBattleIds{u"varla", u"nebb", u"tarko",    u"kazobrown", u"quenna",
                                                         u"ravik", u"zuda", u"nilo",     u"ozzi",      u"gorv",
                                                         u"pimi",  u"tikk", u"tikkvirus"};

// Kazo has no model in the shop scene.
constexpr std::array<std::u16string_view, 12> kShopModels{u"Tikk",  u"Ravik",      u"Tarko", u"Pimi",
                                                          u"Varla", u"Tikk_Virus", u"Zuda",  u"Quenna",
                                                          u"Nilo",  u"Ozzi",       u"Nebb",  u"Gorv"};
}  // namespace

std::span<const Character> roster() { return kRoster; }
std::span<const std::u16string_view> accountCharacterOrder() { return kAccountOrder; }
std::span<const std::u16string_view> iconValues() { return kIcons; }
std::span<const std::u16string_view> battleIds() { return kBattleIds; }
std::span<const std::u16string_view> shopModelNames() { return kShopModels; }

const Character* findByFlagKey(std::u16string_view flagKey) {
  if (flagKey.empty()) return nullptr;
  for (const auto& c : kRoster)
    if (c.flagKey == flagKey) return &c;
  return nullptr;
}

const Character* findByBattleId(std::u16string_view battleId) {
  if (battleId.empty()) return nullptr;
  for (const auto& c : kRoster)
    if (c.battleId == battleId || (!c.variantBattleId.empty() && c.variantBattleId == battleId)) return &c;
  return nullptr;
}

const Character& chosenCharacter(std::u16string_view battleId) {
  if (const Character* c = findByBattleId(battleId)) return *c;
  return *findByFlagKey(kStarterFlagKey);
}

}  // namespace skarm
