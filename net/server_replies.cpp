/*
 * Sorts the text of a server reply into an Answer that holds either a value or a Refusal with its
 * reason, and the text itself beside it. Fixed words are compared first, then the text is parsed,
 * and what gives no value goes through noValue(). Refusal::why() does not hold the reply, so the
 * caller passes it in for quoting.
 */
#include "net/server_replies.h"

#include "core/protocol.h"
#include "net/records_json.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm {

namespace {

// Enough of an unreadable reply to tell an error page from a proxy's or a truncated record.
constexpr size_t kShownReplyLength = 60;

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// A grant is a signed 32-bit decimal number; blanks around it are allowed, nothing else.
std::optional<int32_t> readGrant(std::u16string_view reply) {
  while (!reply.empty() && isSpace(reply.front())) reply.remove_prefix(1);
  while (!reply.empty() && isSpace(reply.back())) reply.remove_suffix(1);
  // The plus is stripped before parsing, so "+5" gives 5. A minus after it is refused here, since
  // "+-5" would otherwise go on as "-5"; a lone "+" is refused too.
  if (!reply.empty() && reply.front() == u'+') {
    reply.remove_prefix(1);
    if (reply.empty() || reply.front() == u'-') return std::nullopt;
  }
  return parseInt32(reply);
}

// An empty reply is what a request that reached nobody gives; anything else was an answer.
template <typename T>
Answer<T> noValue(std::u16string reply) {
  // Only a reply of no units at all is NotReached; a single blank already counts as Unreadable.
  const RefusalReason reason = reply.empty() ? RefusalReason::NotReached : RefusalReason::Unreadable;
  return Answer<T>(Refusal{reason}, std::move(reply));
}

template <typename T>
Answer<T> fromRecord(std::optional<T> record, std::u16string reply) {
  if (!record) return noValue<T>(std::move(reply));
  return Answer<T>(std::move(*record), std::move(reply));
}

}  // namespace

std::string Refusal::why(std::u16string_view reply) const {
  switch (reason) {
    case RefusalReason::NotReached: return "the game server was not reached";
    case RefusalReason::Banned: return "the game server has banned this account";
    case RefusalReason::Declined: return "the game server said no";
    // Leaves the switch for the one message that quotes the reply: 60 units are shown whole, 61
    // are cut to 60 and marked with "...".
    case RefusalReason::Unreadable: break;
  }
  const bool cut = reply.size() > kShownReplyLength;
  return "the game server's reply was not understood: \"" + toUtf8(reply.substr(0, kShownReplyLength)) +
         (cut ? "...\"" : "\"");
}

Answer<std::u16string> readCreateReply(std::u16string reply) {
  if (reply.empty()) return noValue<std::u16string>(std::move(reply));
  // Copied, because the reply is moved into the same answer as its raw text.
  std::u16string token = reply;
  return Answer<std::u16string>(std::move(token), std::move(reply));
}

Answer<Account> readLoginReply(std::u16string reply) {
  if (reply == protocol::ReplyBanned) return Answer<Account>(Refusal{RefusalReason::Banned}, std::move(reply));
  // Read in a statement of its own: within one call's arguments, the move could empty the reply
  // before it was parsed.
  std::optional<Account> account = readAccount(reply);
  return fromRecord(std::move(account), std::move(reply));
}

Answer<Box> readBoxReply(std::u16string reply) {
  std::optional<Box> box = readBox(reply);
  return fromRecord(std::move(box), std::move(reply));
}

Answer<Shop> readShopReply(std::u16string reply) {
  std::optional<Shop> shop = readShop(reply);
  return fromRecord(std::move(shop), std::move(reply));
}

Answer<int32_t> readPromoReply(std::u16string reply) {
  if (reply == protocol::ReplyNo) return Answer<int32_t>(Refusal{RefusalReason::Declined}, std::move(reply));
  std::optional<int32_t> grant = readGrant(reply);
  return fromRecord(grant, std::move(reply));
}

Answer<int32_t> readPriceReply(std::u16string reply) {
  const std::optional<int32_t> parsed = parseInt32(reply);
  // Zero is a valid price. A negative one such as "-5" parses but is refused as Unreadable, since
  // the reply is not empty.
  if (!parsed || *parsed < 0) return noValue<int32_t>(std::move(reply));
  return Answer<int32_t>(*parsed, std::move(reply));
}

Answer<std::u16string> readSlotReply(std::u16string reply) { return readCreateReply(std::move(reply)); }

}  // namespace skarm
