/*
 * Feeds raw reply texts to the functions that read server replies and checks whether each gives a
 * value or a refusal with the right reason. One table groups the cases by reader; a small adapter
 * hides the readers' different result types behind one signature, and a shared helper turns a
 * mismatch into a message, with an empty string for a match. A second test looks at the values
 * themselves and at the wording for an unreadable reply.
 */
#include "net/server_replies.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skarm {
namespace {

// Which outcome a reply gives: a value, or a refusal for one reason.
struct Case {
  const char* name;
  std::u16string reply;
  std::optional<RefusalReason> refused;  // nullopt: a value
};

// Takes only a flag and the refusal, so it does not depend on the type of the value. The refusal's
// reason is looked at only when there is no value.
std::string outcome(const Case& c, bool hasValue, const Refusal& refusal) {
  if (hasValue) return c.refused ? std::string(c.name) + ": a value where a refusal was due" : "";
  if (!c.refused) return std::string(c.name) + ": refused where a value was due";
  return refusal.reason == *c.refused ? "" : std::string(c.name) + ": refused for another reason";
}

TEST(ServerReplies, EachReplyGivesAValueOrARefusalThatSaysWhy) {
  const std::u16string box = uR"({"code":0,"coins":25,"gems":0,"skarmersIs":"","skarmerName":"","Reason":""})";
  const std::u16string account = uR"({"trophies":3,"coins":1,"gems":2,"ID":7,"name":"Ann","icon":"Zuda","code":0})";
  struct Reader {
    const char* what;
    std::function<std::string(const Case&)> check;
    std::vector<Case> cases;
  };
  // Each reader returns its own result type, so the generic lambda wraps it in a function from
  // Case to message that fits one vector. The reader is captured by copy and stays valid after
  // this call.
  auto checker = [](auto read) {
    return [read](const Case& c) {
      const auto got = read(c.reply);
      // Holds for values and refusals alike: the result keeps the raw reply, and the explanation
      // is empty exactly when there is a value.
      EXPECT_EQ(got.reply(), c.reply) << c.name;
      EXPECT_EQ(got.why().empty(), static_cast<bool>(got)) << c.name;
      return outcome(c, static_cast<bool>(got), got.refusal());
    };
  };
  // The number readers differ in what they allow. A promo grant may have blanks around it and one
  // sign, but 2147483648, one past the int maximum, is refused rather than clamped. A price may be
  // 0 but not negative. An empty reply means the server was not reached, for each reader that has
  // such a case.
  const std::vector<Reader> readers{
      {"create",
       checker(readCreateReply),
       {{"a token", std::u16string(30, u'T'), std::nullopt}, {"nothing", u"", RefusalReason::NotReached}}},
      {"login",
       checker(readLoginReply),
       {{"an account", account, std::nullopt},
        {"banned", u"ban.", RefusalReason::Banned},
        {"nothing", u"", RefusalReason::NotReached},
        {"an error page", u"<html>502 Bad Gateway</html>", RefusalReason::Unreadable}}},
      {"box",
       checker(readBoxReply),
       {{"a box", box, std::nullopt},
        {"nothing", u"", RefusalReason::NotReached},
        {"a number", u"12", RefusalReason::Unreadable}}},
      {"shop",
       checker(readShopReply),
       {{"a purchase", uR"({"code":1,"name":"Zuda","Reason":""})", std::nullopt},
        {"cut short", uR"({"code":1,"na)", RefusalReason::Unreadable}}},
      {"promo",
       checker(readPromoReply),
       {{"a grant with blanks", u" 25\n", std::nullopt},
        {"a signed grant", u"+25", std::nullopt},
        {"no", u"no.", RefusalReason::Declined},
        {"two signs", u"+-25", RefusalReason::Unreadable},
        {"too big", u"2147483648", RefusalReason::Unreadable},
        {"nothing", u"", RefusalReason::NotReached}}},
      {"big box price",
       checker(readPriceReply),
       {{"a price", u"500", std::nullopt},
        {"free", u"0", std::nullopt},
        {"negative", u"-50", RefusalReason::Unreadable},
        {"with a unit", u"50 gems", RefusalReason::Unreadable},
        {"an error page", u"<html>404</html>", RefusalReason::Unreadable},
        {"nothing", u"", RefusalReason::NotReached}}},
      {"slot",
       checker(readSlotReply),
       {{"a name", u"Zuda", std::nullopt}, {"nothing", u"", RefusalReason::NotReached}}},
  };
  for (const Reader& reader : readers)
    for (const Case& c : reader.cases) EXPECT_EQ(reader.check(c), "") << reader.what;
}

TEST(ServerReplies, ValuesAreReadAndAnUnreadableReplyIsQuotedShort) {
  // A negative grant is a value, whereas the price reader refuses a negative number.
  EXPECT_EQ(*readPromoReply(u" -40 "), -40);
  EXPECT_EQ(*readPriceReply(u"500"), 500);
  // Fields absent from the JSON do not make the reply unreadable.
  EXPECT_EQ(readBoxReply(uR"({"code":2,"coins":25})")->coins, 25);
  // The reply is 206 characters long, so an explanation below 120 bytes that still shows its start
  // proves the quote was cut.
  const std::string why = readLoginReply(u"<html>" + std::u16string(200, u'x')).why();
  EXPECT_NE(why.find("not understood: \"<html>xx"), std::string::npos) << why;
  EXPECT_LT(why.size(), 120u) << why;
}

}  // namespace
}  // namespace skarm
