#include "core/store_keys.h"

#include <array>

namespace skarm {

namespace {
using enum PrefType;
constexpr bool kCiphered = true;
constexpr bool kPlain = false;

constexpr std::array<PrefKeySpec, 31> kCatalogue{{
    // name                  key         type    value
    {keys::Token, kCiphered, String, kPlain},
    {keys::Tag, kCiphered, String, kCiphered},
    {keys::Coins, kCiphered, String, kCiphered},
    {keys::Gems, kCiphered, String, kCiphered},
    {keys::Trophies, kCiphered, Int, kPlain},
    {u"Varla", kCiphered, String, kCiphered},
    {u"Pimi", kCiphered, String, kCiphered},
    {u"Tarko", kCiphered, String, kCiphered},
    {u"Kazo", kCiphered, String, kCiphered},
    {u"Tikk", kCiphered, String, kCiphered},
    {u"Quenna", kCiphered, String, kCiphered},
    {u"Ravik", kCiphered, String, kCiphered},
    {u"Zuda", kCiphered, String, kCiphered},
    {u"Nilo", kCiphered, String, kCiphered},
    {u"Ozzi", kCiphered, String, kCiphered},
    {u"Gorv", kCiphered, String, kCiphered},
    {u"Nebb", kCiphered, String, kCiphered},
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
}  // namespace

std::span<const PrefKeySpec> prefCatalogue() { return kCatalogue; }

const PrefKeySpec* findPrefKey(std::u16string_view name) {
  for (const auto& entry : kCatalogue)
    if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace skarm
