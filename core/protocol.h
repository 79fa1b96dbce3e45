// What the game and the game server say to each other: paths, form fields, texts.
#pragma once

#include <string_view>

namespace skarm::protocol {

inline constexpr std::string_view CreatePath = "/create";
inline constexpr std::string_view LoginPath = "/login";
inline constexpr std::string_view EventPath = "/event";
inline constexpr std::string_view PromoPath = "/shop/promo";
// A seed for the next battle (a form with the stored token, as "/login" has): 32 hex digits,
// the random source's whole state; good once, for this long.
inline constexpr std::string_view BattleSeedPath = "/battle_seed";
inline constexpr int BattleSeedSeconds = 15 * 60;
// "/shop/characters_slot" N "/name" and ".../cost", N from 1 to 3.
inline constexpr std::string_view ShopSlotPrefix = "/shop/characters_slot";
// The paid big box's prices, in coins and in gems, named after the box's event values.
inline constexpr std::string_view BigBoxGoldCostPath = "/shop/big_gold/cost";
inline constexpr std::string_view BigBoxGemsCostPath = "/shop/big_gems/cost";

// Device fields of "/create" and "/login", in the order they are sent.
inline constexpr std::u16string_view FieldDeviceId = u"anroidID";
inline constexpr std::u16string_view FieldSystemLanguage = u"SystemLanguage";
inline constexpr std::u16string_view FieldCreatedVersion = u"createdVersion";
inline constexpr std::u16string_view FieldDeviceModel = u"deviceModel";
inline constexpr std::u16string_view FieldOsVersion = u"osVersion";
inline constexpr std::u16string_view FieldToken = u"Token";

// Event report fields, in order.
inline constexpr std::u16string_view FieldEvent = u"event";
inline constexpr std::u16string_view FieldValue = u"value";
inline constexpr std::u16string_view FieldChecksum = u"checksum";
// After the checksum, on "add_trophies" only: the battle's replay (core/replay_field.h).
inline constexpr std::u16string_view FieldReplay = u"replay";

// Promo fields, in order (the token field is lower-case here).
inline constexpr std::u16string_view FieldPromo = u"promo";
inline constexpr std::u16string_view FieldPromoToken = u"token";

inline constexpr std::u16string_view ReplyBanned = u"ban.";
inline constexpr std::u16string_view ReplyNo = u"no.";

inline constexpr std::u16string_view ClientVersion = u"1.0";
inline constexpr int TokenLength = 30;
inline constexpr int AccountCodeUpdateRequired = 3;

namespace events {
inline constexpr std::u16string_view OpenBoxFree = u"open_box_free";
inline constexpr std::u16string_view OpenBoxPay = u"open_box_pay";
inline constexpr std::u16string_view BuyCharacter = u"by_character";
inline constexpr std::u16string_view AddTrophies = u"add_trophies";
inline constexpr std::u16string_view EditName = u"edit_name";
inline constexpr std::u16string_view EditIcon = u"edit_icon";
inline constexpr std::u16string_view SkarmersUnlock = u"skarmers_unlock";
}  // namespace events

}  // namespace skarm::protocol
