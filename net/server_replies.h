// What each of the server's replies means to the game: a parsed result, or a refusal that
// says why there is none. Reading needs no engine, so the fuzz target reads replies through
// exactly these functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/records.h"

namespace skarm {

enum class RefusalReason {
  NotReached,  // nothing arrived: no connection, a time-out, a failed request
  Banned,      // "ban.": the account may not play
  Declined,    // "no.": the server turned the request down
  Unreadable,  // something arrived that is not the reply this request expects
};

struct Refusal {
  RefusalReason reason = RefusalReason::NotReached;
  // For the log: what went wrong, with the start of an unreadable reply.
  std::string why(std::u16string_view reply) const;
};

// The outcome of one request. `reply` is the text as it arrived, for the controllers that
// show or log it as sent.
template <typename T>
class Answer {
 public:
  Answer(T value, std::u16string reply) : value_(std::move(value)), reply_(std::move(reply)) {}
  Answer(Refusal refusal, std::u16string reply) : refusal_(refusal), reply_(std::move(reply)) {}

  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  // Meaningful only when there is no value.
  const Refusal& refusal() const { return refusal_; }
  bool refusedFor(RefusalReason reason) const { return !value_ && refusal_.reason == reason; }
  const std::u16string& reply() const { return reply_; }
  std::string why() const { return value_ ? std::string() : refusal_.why(reply_); }

 private:
  std::optional<T> value_;
  Refusal refusal_;
  std::u16string reply_;
};

// "/create": the new account's token, kept as sent (a login with it decides whether it is one).
Answer<std::u16string> readCreateReply(std::u16string reply);
// "/login": the account, or "ban.".
Answer<Account> readLoginReply(std::u16string reply);
// "/event" for a box: the box record.
Answer<Box> readBoxReply(std::u16string reply);
// "/event" for a purchase: the shop record.
Answer<Shop> readShopReply(std::u16string reply);
// "/shop/promo": the coins granted (a signed 32-bit decimal, blanks around it allowed), or "no.".
Answer<int32_t> readPromoReply(std::u16string reply);
// "/shop/big_gold/cost" and "/shop/big_gems/cost": a price, a decimal number of 0 or more
// with nothing around it.
Answer<int32_t> readPriceReply(std::u16string reply);
// "/shop/characters_slotN/name" and ".../cost": the text as the server sends it.
Answer<std::u16string> readSlotReply(std::u16string reply);

}  // namespace skarm
