#include "core/roster.h"

#include <array>

namespace skarm {

namespace {
constexpr std::array<Character, 13> kRoster{{
    {u"Varla", u"Varla", u"varla", u"", "loadVarlaScene", "", u"Varla", true},
    {u"Nebb", u"Nebb", u"nebb", u"", "loadNebbScene", "", u"", true},
    {u"Tarko", u"Tarko", u"tarko", u"", "loadTarkoScene", "", u"Tarko", true},
    {u"Kazo", u"Kazo", u"kazobrown", u"", "loadKazoBrownScene", "", u"Kazo", true},
    {u"Quenna", u"Quenna", u"quenna", u"", "loadQuennaScene", "", u"IconQuenna", true},
    {u"Ravik", u"Ravik", u"ravik", u"", "loadRavikScene", "", u"IconRavik", true},
    {u"Zuda", u"Zuda", u"zuda", u"", "loadZudaScene", "", u"Zuda", true},
    {u"Nilo", u"Nilo", u"nilo", u"", "loadNiloScene", "", u"", true},
    {u"Ozzi", u"Ozzi", u"ozzi", u"", "loadOzziScene", "", u"", true},
    {u"Gorv", u"Gorv", u"gorv", u"", "loadGorvScene", "", u"", true},
    {u"Pimi", u"Pimi", u"pimi", u"", "loadPimiScene", "", u"IconPimi", true},
    {u"TIKK", u"Tikk", u"tikk", u"tikkvirus", "loadTIKKScene", "loadTIKKVirusScene", u"TIKK", true},
    {u"Tuvo", u"", u"", u"", "", "", u"Tuvo", false},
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

}  // namespace skarm
