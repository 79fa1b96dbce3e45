// "/event": the checks every report passes, and the report-only events.
#include <algorithm>
#include <mutex>

#include "core/event_checksum.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server/log.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// Sends reports to a running server through the game client and checks both the reply text and
// what the store then holds for the account. Setup creates one account, and its token is the
// identity the tests report under. Tests about time move the fixture's clock instead of sleeping.
// Tests about settings or policy change them and start the server again, after which the same
// token still names the same account. Refusals are mostly checked twice, by the reply and by the
// stored value staying as it was.
class ServerEvents : public ServerFixture {
 protected:
  // The base setup comes first because it provides client_. A fatal assertion here keeps the test
  // body from running without a usable token.
  void SetUp() override {
    ServerFixture::SetUp();
    token_ = client_->create();
    ASSERT_EQ(token_.size(), 30u);
  }
  // Everything a report can change, as one comparable text.
  std::string snapshot() {
    // One read supplies every field, so the text describes a single state of the account.
    StoredAccount a = account(token_);
    // The slashes keep neighbouring numbers apart: trophies 1 with coins 23 gives "1/23", trophies
    // 12 with coins 3 gives "12/3". A new account field is compared only once it is appended here.
    std::string s = std::to_string(a.trophies) + "/" + std::to_string(a.coins) + "/" + std::to_string(a.gems) + "/" +
                    toUtf8(a.name) + "/" + toUtf8(a.icon) + "/" + std::to_string(a.lastFreeBox) + "/" +
                    std::to_string(a.lastBigBox);
    for (const auto& c : a.owned) s += "/" + toUtf8(c);
    return s;
  }
  std::string token_;
};

TEST_F(ServerEvents, FailedChecksOrUnknownTokensChangeNothing) {
  // A second account, to see that a report naming nobody lands on nobody.
  const std::string other = client_->create("device-2");
  // Taken once, before the first bad report, and compared after the last, so a change made by any
  // row shows.
  const std::string before = snapshot();
  const int factor = settings_.EventChecksumFactor;
  // Rows with a wrong checksum use the real token, and rows with a wrong token carry the checksum
  // that fits it, so each has one reason to fail. Raising the factor by one shifts the sum by the
  // value's length, 7 for "Mallory"; with an empty value the two factors would give the same sum.
  struct Case {
    const char* what;
    std::u16string event, value;
    std::string token;
    int factor, offset;      // the checksum sent: T + factor * V - E + offset ...
    std::u16string literal;  // ... unless this text is given
  } cases[] = {
      {"checksum off by one", u"open_box_free", u"box", token_, factor, 1, u""},
      {"checksum of another factor", u"edit_name", u"Mallory", token_, factor + 1, 0, u""},
      {"checksum not a number", u"open_box_pay", u"big_gold", token_, 0, 0, u"12a"},
      {"checksum with a space", u"add_trophies", u"10", token_, 0, 0, u" 50"},
      {"unknown token", u"open_box_free", u"big", std::string(30, 'Z'), factor, 0, u""},
      {"empty token", u"add_trophies", u"10", "", factor, 0, u""},
      {"token with a character changed", u"by_character", u"slot_1", token_.substr(0, 29) + "#", factor, 0, u""},
  };
  for (const auto& c : cases) {
    // Only lengths enter the sum. In the first row the token has 30 characters, "box" 3 and
    // "open_box_free" 13, so the right checksum is 17 + 3 * factor and the offset makes it 18 + 3
    // * factor.
    const std::u16string checksum =
        !c.literal.empty()
            ? c.literal
            : formatInt(int64_t{eventChecksum(c.token.size(), c.value.size(), c.event.size(), c.factor)} + c.offset);
    Sent reply = client_->eventWithChecksum(c.token, c.event, c.value, checksum);
    // A refused report is still HTTP 200; the refusal is in the body.
    EXPECT_EQ(reply.status, 200) << c.what;
    // The refusal takes the shape of the event's normal reply: code 3 for boxes, code 1 for
    // by_character, plain "no." otherwise. Requiring the match at position 0 fixes the start of
    // the body and leaves the reason text open.
    if (c.event == u"open_box_free" || c.event == u"open_box_pay") {
      EXPECT_EQ(reply.body.find("{\"code\":3,\"coins\":0,\"gems\":0,"), 0u) << c.what << ": " << reply.body;
    } else if (c.event == u"by_character") {
      EXPECT_EQ(reply.body.find("{\"code\":1,\"name\":\"\",\"Reason\":\""), 0u) << c.what << ": " << reply.body;
    } else {
      EXPECT_EQ(reply.body, "no.") << c.what;
    }
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(account(other).lastFreeBox, 0);
}

TEST_F(ServerEvents, BannedAccountIsRefusedWithReason) {
  ASSERT_TRUE(store_->updateAccount(idOf(token_), [](StoredAccount& a) {
    a.banned = true;
    return true;
  }));
  // This report has a valid token and checksum, so the ban alone accounts for the refusal.
  Sent reply = client_->event(token_, u"open_box_free", u"box");
  EXPECT_EQ(
      reply.body,
      R"({"code":3,"coins":0,"gems":0,"skarmersIs":"False","skarmerName":"","Reason":"This account is banned."})");
  // A refused box must not count as the free box having been taken.
  EXPECT_EQ(account(token_).lastFreeBox, 0);
}

TEST_F(ServerEvents, TrophiesMoveOnlyByTenOrMinusSixAsTheGameCountsThem) {
  // The rows build on each other: each starts from the trophies the row before left. From 10 a
  // loss gives 4, a second loss is accepted but leaves 4, and a win then gives 14. Inserting or
  // moving a row changes the numbers after it.
  struct Step {
    std::u16string value;
    int32_t trophiesAfter;
    const char* reply;
  } steps[] = {
      {u"-6", 0, "ok."},
      {u"10", 10, "ok."},
      {u"100", 10, "no."},
      {u"6", 10, "no."},
      // A loss takes 6 only from 6 up; 1 to 5 stay, as on the device, which the next login overwrites.
      {u"-6", 4, "ok."},
      {u"-6", 4, "ok."},
      {u"10", 14, "ok."},
      {u"-6", 8, "ok."},
      {u"-6", 2, "ok."},
      {u"-6", 2, "ok."},
      {u"10", 12, "ok."},
      {u"-6", 6, "ok."},
      {u"-6", 0, "ok."},
      {u"", 0, "no."},
      {u" 10", 0, "no."},
  };
  for (const auto& s : steps) {
    // Moves time on before every report, so the accepted wins are minutes apart and none is
    // refused for following another too closely.
    clock_.advance(60);
    EXPECT_EQ(client_->event(token_, u"add_trophies", s.value).body, s.reply) << toUtf8(s.value);
    EXPECT_EQ(account(token_).trophies, s.trophiesAfter) << toUtf8(s.value);
  }
}

TEST_F(ServerEvents, WinsReportedFasterThanABattleCountOnce) {
  EXPECT_EQ(client_->event(token_, u"add_trophies", u"10").body, "ok.");
  // The clock has not moved since the first win, so this one is refused and the total stays 10,
  // not 20.
  EXPECT_EQ(client_->event(token_, u"add_trophies", u"10").body, "no.");
  EXPECT_EQ(account(token_).trophies, 10);
  // Advances by exactly the minimum interval: a win at the limit itself already counts.
  clock_.advance(openPolicy().trophyWinMinIntervalSeconds);
  EXPECT_EQ(client_->event(token_, u"add_trophies", u"10").body, "ok.");
  EXPECT_EQ(account(token_).trophies, 20);
}

TEST_F(ServerEvents, NamesAreStoredLiterallyAndLimitedToSixteenUnits) {
  // The limit counts UTF-16 units, so the emoji takes two and its name has 8. The name with a NUL
  // is built with an explicit length of 5, since a plain literal would end at the NUL.
  struct Case {
    std::u16string name;
    const char* json;  // what the login then sends; nullptr: refused
  } cases[] = {
      {u"Robert'); DROP", R"("Robert'); DROP")"},
      {u"\"quoted\" \\ name", R"("\"quoted\" \\ name")"},
      {u"' OR 1=1 --", R"("' OR 1=1 --")"},
      {u"Жора", "\"\xD0\x96\xD0\xBE\xD1\x80\xD0\xB0\""},
      {u" ", R"(" ")"},
      {u"1234567890123456", R"("1234567890123456")"},
      {u"12345678901234567", nullptr},
      {u"", nullptr},
      {u"\U0001F600 smile", "\"\xF0\x9F\x98\x80 smile\""},
      {u"tab\there", nullptr},
      {std::u16string(u"nul\0x", 5), nullptr},
      {u"del\u007F", nullptr},
      {u"c1\u0085next", nullptr},  // C1 controls, U+0080 to U+009F
      {u"\u009Bcsi", nullptr},
      {u"soft\u00ADhyphen", nullptr},  // format characters
      {u"zero\u200Bwidth", nullptr},
      {u"\u202Eevil", nullptr},
      {u"\u2066isolate", nullptr},
      {u"bom\uFEFF", nullptr},
      {u"tag\U000E0041", nullptr},
      {u"\U0001F468\u200D\U0001F469", nullptr},  // the joiner of an emoji sequence
      {u"line\u2028break", nullptr},             // separators break log and screen lines
      {u"para\u2029break", nullptr},
  };
  for (const auto& c : cases) {
    // Read anew for each row, because a refused name must leave the one the last accepted row
    // stored.
    const std::u16string before = account(token_).name;
    EXPECT_EQ(client_->event(token_, u"edit_name", c.name).body, c.json ? "ok." : "no.") << toUtf8(c.name);
    EXPECT_EQ(account(token_).name, c.json ? c.name : before) << toUtf8(c.name);
    if (c.json) {
      // Searching up to the following "icon" key fixes both ends of the name, so a longer or
      // differently escaped one does not match.
      EXPECT_NE(client_->login(token_).body.find("\"name\":" + std::string(c.json) + ",\"icon\""), std::string::npos)
          << c.json;
    }
  }
}

TEST_F(ServerEvents, DeveloperNamesAreOnlyForAccountsTheOperatorMarked) {
  // The names are set before start, so that the server started next works with them.
  settings_.DeveloperNames = {u"Тестер", u"DevSkarm"};
  start(openPolicy());
  const std::string other = client_->create("device-2");
  // Both attempts must leave "null", the name the account has had since its creation.
  for (const std::u16string name : {u"Тестер", u"DevSkarm"}) {
    EXPECT_EQ(client_->event(token_, u"edit_name", name).body, "no.") << toUtf8(name);
    EXPECT_EQ(account(token_).name, u"null");
  }
  // Only the exact names are the game's developer names.
  EXPECT_EQ(client_->event(token_, u"edit_name", u"DevSkarm2").body, "ok.");
  EXPECT_EQ(client_->event(token_, u"edit_name", u"devskarm").body, "ok.");

  ASSERT_TRUE(store_->updateAccount(idOf(token_), [](StoredAccount& a) {
    a.developer = true;
    return true;
  }));
  // The same name was refused above; only the developer mark has changed since.
  EXPECT_EQ(client_->event(token_, u"edit_name", u"DevSkarm").body, "ok.");
  EXPECT_EQ(account(token_).name, u"DevSkarm");
  EXPECT_TRUE(account(token_).developer);
  // The mark is the account's alone, and a later change of the account keeps it.
  EXPECT_EQ(client_->event(other, u"edit_name", u"Тестер").body, "no.");
  // A trophy report changes another field of the account, which must not lose the mark.
  EXPECT_EQ(client_->event(token_, u"add_trophies", u"10").body, "ok.");
  EXPECT_TRUE(account(token_).developer);
  EXPECT_FALSE(account(other).developer);
}

TEST_F(ServerEvents, IconMustBeOneOfTheNine) {
  // Tuvo has to stay last: the refused icons below are checked against it as the icon still
  // stored.
  for (std::u16string icon :
       {u"Varla", u"Tarko", u"Kazo", u"IconQuenna", u"IconRavik", u"Zuda", u"IconPimi", u"TIKK", u"Tuvo"}) {
    EXPECT_EQ(client_->event(token_, u"edit_icon", icon).body, "ok.");
    EXPECT_EQ(account(token_).icon, icon);
  }
  // "tuvo" differs from a valid icon only in case and "Quenna" only by the missing "Icon", so the
  // match must be exact.
  for (std::u16string icon : {u"Nebb", u"tuvo", u"", u"Quenna"}) {
    EXPECT_EQ(client_->event(token_, u"edit_icon", icon).body, "no.") << toUtf8(icon);
    EXPECT_EQ(account(token_).icon, u"Tuvo");
  }
}

TEST_F(ServerEvents, AdvertPrizeIsOffByDefault) {
  // Checks the default policy itself, then the behaviour of the server the fixture started.
  EXPECT_FALSE(Policy::defaults().advertUnlockEnabled);
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Zuda").body, "no.");
  EXPECT_FALSE(account(token_).owned.count(u"Zuda"));
}

TEST_F(ServerEvents, AdvertPrizeIsCappedByCooldown) {
  Policy on = openPolicy();
  on.advertUnlockEnabled = true;
  start(on);
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Zuda").body, "ok.");
  EXPECT_TRUE(account(token_).owned.count(u"Zuda"));
  // Not in the advert list, owned already, too soon: all refused.
  clock_.advance(openPolicy().advertUnlockCooldownSeconds);
  // The full cooldown has passed, so these three are refused for the skarmer asked for. Gorv then
  // succeeds without the clock moving, which shows that refused requests do not restart the
  // cooldown.
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Nebb").body, "no.");
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Varla").body, "no.");
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Zuda").body, "no.");
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Gorv").body, "ok.");
  // One second short of the cooldown counted from Gorv, the latest prize granted.
  clock_.advance(openPolicy().advertUnlockCooldownSeconds - 1);
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Ozzi").body, "no.");
  // Comparing the whole set also catches a skarmer added by a refused request. Varla was owned
  // from the start.
  std::set<std::u16string> expected{u"Varla", u"Zuda", u"Gorv"};
  EXPECT_EQ(account(token_).owned, expected);

  Policy off = openPolicy();
  off.advertUnlockEnabled = false;
  start(off);
  // A year rules out the cooldown as the reason, leaving only the switched-off policy.
  clock_.advance(int64_t{365} * 86400);
  EXPECT_EQ(client_->event(token_, u"skarmers_unlock", u"Ozzi").body, "no.");
  EXPECT_FALSE(account(token_).owned.count(u"Ozzi"));
}

TEST_F(ServerEvents, UnknownEventsAreIgnored) {
  const std::string before = snapshot();
  EXPECT_EQ(client_->event(token_, u"give_me_coins", u"99999").body, "ignored.");
  // With event and value both empty the checksum is just the token's length, 30, and the report
  // still gets as far as the unknown-event reply.
  EXPECT_EQ(client_->event(token_, u"", u"").body, "ignored.");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerEvents, OutsideTextInTheLogHasItsControlsAndSeparatorsEscaped) {
  std::mutex mutex;
  std::vector<std::string> lines;
  // The sink may be called from server threads, hence the lock. It copies each line, since a view
  // need not outlive the call.
  setLogSink([&](std::string_view line) {
    std::lock_guard lock(mutex);
    lines.emplace_back(line);
  });
  // Only the escape character of the colour sequence is rewritten; "[31m" is printable and stays.
  // The backslash is doubled so that text typed by a player cannot pass for an escape written by
  // the log.
  const std::u16string name = u"a\u2028b\u2029c\u0085d\x1B[31m\te\u00A0f\\g\u200Bh\r\nx: y";
  EXPECT_EQ(client_->event(token_, name, u"1").body, "ignored.");
  // The sink refers to this test's locals, so it must be removed before they go. The check above
  // is an EXPECT for that reason too: an ASSERT could return with the sink still set.
  setLogSink(nullptr);
  std::lock_guard lock(mutex);
  const std::string expected =
      "skarm-server: ignored unknown event "
      "\"a\\u2028b\\u2029c\\u0085d\\u001B[31m\\u0009e\\u00A0f\\\\g\\u200Bh\\u000D\\u000Ax: y\" of account " +
      std::to_string(idOf(token_));
  // Other lines may be logged as well, so the expected one only has to be among them, but it must
  // match in full.
  EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << ::testing::PrintToString(lines);
}

TEST_F(ServerEvents, MalformedOrOversizedRequestsGetAClearRefusal) {
  Sent bad = client_->post("/event", {});
  EXPECT_EQ(bad.body, "no.");  // no fields: the checksum of nothing cannot match
  // A plain HTTP client, because these bodies have to be sent exactly as written, broken encoding
  // included.
  httplib::Client raw("127.0.0.1", port_);
  auto res = raw.Post("/event", "Token=%zz&event=1", "application/x-www-form-urlencoded");
  // The result is empty when no response came, so it is checked before being dereferenced.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 400);
  EXPECT_EQ(res->body, "bad request.");
  // The report's path takes a battle's replay; past that bound a body is not even read.
  auto big = raw.Post("/event", std::string(kReportBodyBytes + 1, 'a'), "application/x-www-form-urlencoded");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  // Within it, a form longer than the usual bound is still refused, by the service.
  auto over = raw.Post("/event", "event=" + std::string(openPolicy().maxBodyBytes, 'a'),
                       "application/x-www-form-urlencoded");
  ASSERT_TRUE(over);
  // The body is 6 bytes over maxBodyBytes, the length of "event=", and gets the service's "no."
  // instead of a 413.
  EXPECT_EQ(over->body, "no.");
  // A long value inside the body limit is refused by the field limit.
  Sent longName = client_->event(token_, u"edit_name", std::u16string(300, u'a'));
  // The letters need no percent-encoding, so the form stays small, and the client computes a
  // fitting checksum; the value's length is what gets it refused.
  EXPECT_EQ(longName.body, "no.");
  EXPECT_EQ(account(token_).name, u"null");
  EXPECT_EQ(raw.Get("/nothing/here")->status, 404);
}

}  // namespace
}  // namespace skarm::server::testing
