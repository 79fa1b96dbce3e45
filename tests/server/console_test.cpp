// The operator's console over real HTTP on both stores: sign-in, sessions, CSRF and roles;
// what each change does to the account the game then sees, and its audit entry.
#include <nlohmann/json.hpp>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/protocol.h"
#include "core/utils_my.h"
#include "platform/text/utf.h"
#include "server/admin.h"
#include "server/console/console.h"
#include "server/console/operators.h"
#include "server/last_seen.h"
#include "server/tokens.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

using Json = nlohmann::json;

constexpr const char* kEditorPassword = "editor-password-1";
constexpr const char* kViewerPassword = "viewer-password-1";

// NOLINTNEXTLINE(bugprone-exception-escape): a test's record of a reply; a throw fails the test
struct Answer {
  // Stays 0 when no reply came at all, so a lost connection fails any comparison with a real
  // status.
  int status = 0;
  Json body;
  std::string text;
  std::string cookie;  // the Set-Cookie line, if any
};

// A browser of one operator: keeps the session cookie and the CSRF token.
class Operator {
 public:
  // The read timeout makes a console that hangs fail the test after ten seconds instead of
  // blocking it.
  explicit Operator(int port) : http_("127.0.0.1", port) { http_.set_read_timeout(10, 0); }

  // Any method other than GET and DELETE goes out as a POST. The cookie and the token are added
  // only once a sign-in has stored them; withCsrf = false leaves out just the token, so a test can
  // send a valid session without it.
  Answer send(const std::string& method, const std::string& path, const std::string& body = "", bool withCsrf = true) {
    httplib::Headers headers;
    if (!session_.empty()) headers.emplace("Cookie", "skarm_console=" + session_);
    if (withCsrf && !csrf_.empty()) headers.emplace("X-CSRF-Token", csrf_);
    httplib::Result r = method == "GET"      ? http_.Get(path.c_str(), headers)
                        : method == "DELETE" ? http_.Delete(path.c_str(), headers, body, "application/json")
                                             : http_.Post(path.c_str(), headers, body, "application/json");
    Answer a;
    if (!r) return a;
    a.status = r->status;
    a.text = r->body;
    // Parsing without exceptions: a page that is not JSON gives a discarded value here, and its
    // text can still be read from the field above.
    a.body = Json::parse(r->body, nullptr, false);
    a.cookie = r->get_header_value("Set-Cookie");
    return a;
  }
  Answer get(const std::string& path) { return send("GET", "/console/api/" + path); }
  Answer post(const std::string& path, const Json& body, bool withCsrf = true) {
    return send("POST", "/console/api/" + path, body.dump(), withCsrf);
  }

  // Only a 200 replaces the stored session and token, so a refused sign-in leaves an earlier
  // session in use.
  Answer signIn(const std::string& name, const std::string& password) {
    Answer a = post("session", Json{{"name", name}, {"password", password}});
    if (a.status == 200) {
      // The value lies between the first '=' and the first ';'. In "skarm_console=abc; HttpOnly"
      // the '=' is at 13, so start is 14, the ';' is at 17, and three characters are taken.
      const size_t start = a.cookie.find('=') + 1;
      session_ = a.cookie.substr(start, a.cookie.find(';') - start);
      // The token comes in the body, not in the cookie, and has to be sent back as a header of its
      // own.
      csrf_ = a.body["csrf"];
    }
    return a;
  }
  // Puts a wrong token in place of the real one instead of clearing it: send leaves out an empty
  // token, and that would test the missing header again.
  void forgetCsrf() { csrf_ = "0000"; }

 private:
  httplib::Client http_;
  std::string session_, csrf_;
};

// Runs the console on an HTTP server and port of its own, next to the game server that client_
// talks to. Both work on the same store, policy and clock, so a change made through one can be
// checked through the other, and moving clock_ ages console sessions as well.
class ConsoleApi : public ServerFixture {
 protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before anything is built on the fixture.
    if (IsSkipped()) return;
    operators_ = (dir_ / "operators").string();
    std::string error;
    ASSERT_TRUE(console::putOperator(operators_, "ed", console::Role::Editor, kEditorPassword, error)) << error;
    ASSERT_TRUE(console::putOperator(operators_, "vi", console::Role::Viewer, kViewerPassword, error)) << error;
    startConsole(operators_);
  }
  void TearDown() override {
    // The console was built on the store and policy of the base fixture, so it has to be gone
    // before these are taken down.
    stopConsole();
    ServerFixture::TearDown();
  }

  void startConsole(const std::string& operatorsFile) {
    // Lets a test that is already running a console start another with a different operators file.
    // Sessions of the old one are not carried over by the helpers; sign in again on the new port.
    stopConsole();
    console_ = std::make_unique<console::Console>(*store_, service_->policy(), clock_, metrics_, operatorsFile);
    // A name kept for developers: the rename tests expect it to be refused for other accounts.
    console_->setDeveloperNames({u"DevSkarm"});
    HttpLimits limits;
    limits.threads = 2;
    admin_ = std::make_unique<HttpServer>(limits);
    console_->attach(*admin_);
    std::string error;
    // Port 0 lets the system choose a free one, which admin_->port() then tells. Binding happens
    // before the thread starts, so the port is known by the time a test builds its Operator.
    ASSERT_TRUE(admin_->bind("127.0.0.1", 0, error)) << error;
    adminServing_ = std::thread([this] { admin_->serve(); });
  }
  void stopConsole() {
    // Nothing to stop before the first start or after a skipped SetUp, so both startConsole and
    // TearDown may call this without asking.
    if (!admin_) return;
    // The order matters: stop() lets serve() return, the join waits for that, and only then may
    // the server go. The console goes last because the server's handlers were attached by it.
    admin_->stop();
    adminServing_.join();
    admin_.reset();
    console_.reset();
  }

  Operator signedIn(const std::string& name, const std::string& password) {
    Operator o(admin_->port());
    // A failed sign-in is reported here but does not end the test; the operator returned then has
    // no session, and its requests are refused.
    EXPECT_EQ(o.signIn(name, password).status, 200);
    return o;
  }
  Operator editor() { return signedIn("ed", kEditorPassword); }

  // The newest audit entry of that action.
  Json lastAudit(Operator& o, const std::string& action) {
    // Relies on the reply listing the newest entries first, so the first match is the latest.
    // Without a match a null value comes back, and comparing its members with the expected ones
    // fails.
    Answer a = o.get("audit");
    for (const auto& e : a.body["entries"])
      if (e["action"] == action) return e;
    return Json();
  }

  std::string operators_;
  Metrics metrics_;
  std::unique_ptr<console::Console> console_;
  std::unique_ptr<HttpServer> admin_;
  std::thread adminServing_;
};

TEST_F(ConsoleApi, SignInRefusesWrongPasswordsAndSetsAStrictHttpOnlyCookie) {
  Operator o(admin_->port());
  EXPECT_EQ(o.signIn("ed", "wrong-password").status, 401);
  // An unknown name gets the same status as a wrong password.
  EXPECT_EQ(o.signIn("nobody", kEditorPassword).status, 401);
  // A password that is right for somebody else: it has to be checked against the name it came
  // with.
  EXPECT_EQ(o.signIn("vi", kEditorPassword).status, 401);
  EXPECT_EQ(o.get("players").status, 401) << "no session yet";
  Answer a = o.signIn("ed", kEditorPassword);
  ASSERT_EQ(a.status, 200) << a.text;
  EXPECT_EQ(a.body["role"], "editor");
  EXPECT_EQ(a.body["csrf"].get<std::string>().size(), 64u);
  EXPECT_NE(a.cookie.find("HttpOnly"), std::string::npos) << a.cookie;
  EXPECT_NE(a.cookie.find("SameSite=Strict"), std::string::npos) << a.cookie;
  EXPECT_EQ(o.get("players").status, 200);
  // The Operator keeps its cookie and sends it again below, so the 401 there shows that the server
  // itself ended the session, not that the browser forgot it.
  EXPECT_EQ(o.send("DELETE", "/console/api/session").status, 200);
  EXPECT_EQ(o.get("players").status, 401) << "signed out";
}

TEST_F(ConsoleApi, SignInsAreLimitedPerName) {
  Operator o(admin_->port());
  int refused = 0;
  // Adds one for each 429. At least two of the eight must be held back, so at most six wrong
  // passwords get as far as being checked.
  for (int i = 0; i < 8; ++i) refused += o.signIn("ed", "wrong-password").status == 429;
  EXPECT_GE(refused, 2);
  // If the right password still passed, the limit would not hold back someone whose guess happens
  // to be right.
  EXPECT_EQ(o.signIn("ed", kEditorPassword).status, 429) << "the right password waits too";
  EXPECT_EQ(o.signIn("vi", kViewerPassword).status, 200) << "another name is not held up";
}

// The first operator rests for 31 minutes, past the half hour. The second never rests longer than
// 20 minutes: 23 steps make 460 minutes and all pass, and the next one makes 480, exactly eight
// hours, where the session ends although it was in use.
TEST_F(ConsoleApi, SessionsEndAfterHalfAnHourUnusedOrEightHours) {
  Operator idle = editor();
  clock_.advance(int64_t{31} * 60);
  EXPECT_EQ(idle.get("players").status, 401);

  Operator busy = editor();
  for (int i = 0; i < 23; ++i) {
    clock_.advance(int64_t{20} * 60);
    ASSERT_EQ(busy.get("players").status, 200) << "after " << (i + 1) * 20 << " minutes";
  }
  clock_.advance(int64_t{20} * 60);  // 8 hours since the sign-in
  EXPECT_EQ(busy.get("players").status, 401);
}

TEST_F(ConsoleApi, ChangesNeedTheCsrfTokenAndAnEditor) {
  const std::string token = client_->create();
  const std::string ban = "players/" + std::to_string(idOf(token)) + "/ban";
  Operator ed = editor();
  Operator vi = signedIn("vi", kViewerPassword);
  // The session is an editor's and valid, so only the missing token can be the cause of the
  // refusal.
  EXPECT_EQ(ed.post(ban, Json{{"reason", "test"}}, false).status, 403) << "no token";
  ed.forgetCsrf();
  EXPECT_EQ(ed.post(ban, Json{{"reason", "test"}}).status, 403) << "a wrong token";
  // This operator sends its own right token, so here it is the role that refuses.
  EXPECT_EQ(vi.post(ban, Json{{"reason", "test"}}).status, 403) << "a viewer";
  EXPECT_EQ(vi.post("promos", Json{{"code", "V"}, {"coins", 5}}).status, 403);
  // A 403 alone would not show that nothing was done, so the ban, the promo code and the audit are
  // each looked at.
  EXPECT_FALSE(account(token).banned);
  EXPECT_FALSE(store_->findPromo("V"));
  EXPECT_EQ(vi.get("players/" + std::to_string(idOf(token))).status, 200) << "a viewer may look";
  EXPECT_EQ(vi.get("audit").body["entries"].size(), 0u) << "refused changes leave no entry";
}

// A missing operators file does not keep the console from starting. Pages are answered with the
// how-to, whichever is asked for, and a sign-in gets 503 instead of 401, since there is nobody to
// check it against.
TEST_F(ConsoleApi, WithoutAnOperatorsFileOnlyTheHowToIsServed) {
  startConsole((dir_ / "missing").string());
  Operator o(admin_->port());
  httplib::Client page("127.0.0.1", admin_->port());
  auto index = page.Get("/console/");
  ASSERT_TRUE(index);
  EXPECT_NE(index->body.find("skarm-server operator add"), std::string::npos);
  auto script = page.Get("/console/console.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->body, index->body) << "nothing but the how-to";
  EXPECT_EQ(o.signIn("ed", kEditorPassword).status, 503);
}

TEST_F(ConsoleApi, SearchFindsPlayersByIdTagNamePrefixAndDevice) {
  std::vector<int32_t> ids;
  // Odd numbers go to device-1 and even ones to device-0: of 0 to 24 that makes 12 and 13
  // accounts, which the device search below counts on.
  for (int i = 0; i < 25; ++i) ids.push_back(idOf(client_->create("device-" + std::to_string(i % 2))));
  Operator o = editor();
  ASSERT_EQ(o.post("players/" + std::to_string(ids[3]) + "/rename", Json{{"name", "Zorro"}}).status, 200);
  ASSERT_EQ(o.post("players/" + std::to_string(ids[4]) + "/rename", Json{{"name", "Zoe"}}).status, 200);
  // The tag is worked out from the id by the game's own function, so the search has to agree with
  // what players see.
  const std::string tag = toUtf8(UtilsMy::IdToTag(ids[3]));
  struct Case {
    std::string query;
    std::string by;
    std::vector<int32_t> expected;  // first page, in order
  } cases[] = {
      {std::to_string(ids[3]), "id", {ids[3]}},
      {tag, "tag", {ids[3]}},
      {tag.substr(0, 1) + "zz", "tag", {}},
      {"Zo", "name", {ids[4], ids[3]}},
      {"Zor", "name", {ids[3]}},
      {"Zz", "name", {}},
      {"999999", "id", {}},
  };
  // These queries name no kind, so the server has to tell it from the text and report it in "by".
  // The order is checked as well: "Zo" must give Zoe before Zorro, although Zorro's account was
  // made first.
  for (const auto& c : cases) {
    std::string query;
    // In a URL a bare '#' starts the fragment and would cut the query short, so it is sent as %23.
    for (char ch : c.query) query += ch == '#' ? std::string("%23") : std::string(1, ch);
    Answer a = o.get("players?q=" + query);
    ASSERT_EQ(a.status, 200) << c.query << a.text;
    EXPECT_EQ(a.body["by"], c.by) << c.query;
    std::vector<int32_t> got;
    for (const auto& p : a.body["players"]) got.push_back(p["id"]);
    EXPECT_EQ(got, c.expected) << c.query;
  }
  Answer first = o.get("players?by=device&q=device-1");
  // Pages count from 0, so page=1 is the second one. It is empty here, because all 12 accounts
  // fitted on the first.
  Answer second = o.get("players?by=device&q=device-1&page=1");
  EXPECT_EQ(first.body["players"].size(), 12u);
  EXPECT_FALSE(first.body["more"]);
  // An empty prefix matches all 25 accounts: 20 on the first page with more to come, and 5 on the
  // second.
  Answer all = o.get("players?by=name&q=");
  EXPECT_EQ(all.body["players"].size(), 20u);
  EXPECT_TRUE(all.body["more"]);
  EXPECT_EQ(o.get("players?by=name&q=&page=1").body["players"].size(), 5u);
  EXPECT_EQ(second.body["players"].size(), 0u);
  // An unknown kind of search is refused rather than answered with an empty list.
  EXPECT_EQ(o.get("players?by=colour&q=x").status, 400);
}

TEST_F(ConsoleApi, BanHoldsAtTheNextLoginAndUnbanLiftsIt) {
  const std::string token = client_->create();
  const std::string player = "players/" + std::to_string(idOf(token));
  Operator o = editor();
  EXPECT_EQ(o.post(player + "/ban", Json::object()).status, 400) << "no reason";
  ASSERT_EQ(o.post(player + "/ban", Json{{"reason", "cheating"}}).status, 200);
  // The token was handed out before the ban, and the login still has to be turned away.
  EXPECT_EQ(client_->login(token).body, "ban.");
  Answer shown = o.get(player);
  EXPECT_TRUE(shown.body["banned"]);
  EXPECT_EQ(shown.body["banReason"], "cheating");
  Json entry = lastAudit(o, "ban");
  EXPECT_EQ(entry["who"], "console:ed");
  EXPECT_EQ(entry["target"], "player " + std::to_string(idOf(token)));
  EXPECT_EQ(entry["before"], (Json{{"banned", false}}));
  EXPECT_EQ(entry["after"], (Json{{"banned", true}, {"reason", "cheating"}}));

  ASSERT_EQ(o.post(player + "/unban", Json{{"reason", "appeal"}}).status, 200);
  EXPECT_NE(client_->login(token).body, "ban.");
  // The entry before the unban holds only the flag; the reason given for the ban is not part of
  // it.
  EXPECT_EQ(lastAudit(o, "unban")["before"], (Json{{"banned", true}}));
}

TEST_F(ConsoleApi, EditsReachTheGameAndTheAudit) {
  const std::string token = client_->create();
  const int32_t id = idOf(token);
  const std::string player = "players/" + std::to_string(id);
  Operator o = editor();
  // The balances before any edit, needed later to check the untouched gems and the "before" side
  // of the audit entry.
  const StoredAccount start = account(token);

  // Gems are left out on purpose: a balance that is not sent must stay as it was, though the audit
  // entry lists all three on both sides.
  ASSERT_EQ(o.post(player + "/balances", Json{{"coins", 777}, {"trophies", 12}}).status, 200);
  Json login = Json::parse(client_->login(token).body, nullptr, false);
  EXPECT_EQ(login["coins"], 777);
  EXPECT_EQ(login["trophies"], 12);
  EXPECT_EQ(login["gems"], start.gems) << "what was not sent stays";
  Json entry = lastAudit(o, "balances");
  EXPECT_EQ(entry["before"], (Json{{"coins", start.coins}, {"gems", start.gems}, {"trophies", start.trophies}}));
  EXPECT_EQ(entry["after"], (Json{{"coins", 777}, {"gems", start.gems}, {"trophies", 12}}));

  ASSERT_EQ(o.post(player + "/fighter", Json{{"key", "Pimi"}, {"owned", true}}).status, 200) << o.get(player).text;
  EXPECT_TRUE(account(token).owned.count(u"Pimi"));
  ASSERT_EQ(o.post(player + "/fighter", Json{{"key", "Pimi"}, {"owned", false}}).status, 200);
  EXPECT_FALSE(account(token).owned.count(u"Pimi"));
  // Giving and taking use one path and differ in "owned", but taking is audited under an action of
  // its own.
  EXPECT_EQ(lastAudit(o, "take fighter")["before"], (Json{{"fighter", "Pimi"}, {"owned", true}}));

  // The times are set in the store directly, so that the reset has known values to clear and to
  // record.
  ASSERT_TRUE(store_->updateAccount(id, [](StoredAccount& a) {
    a.lastFreeBox = 1000;
    a.lastBigBox = 2000;
    return true;
  }));
  ASSERT_EQ(o.post(player + "/reset-boxes", Json::object()).status, 200);
  EXPECT_EQ(account(token).lastFreeBox, 0);
  EXPECT_EQ(account(token).lastBigBox, 0);
  EXPECT_EQ(lastAudit(o, "reset-boxes")["before"], (Json{{"lastFreeBox", 1000}, {"lastBigBox", 2000}}));

  // With the developer flag set the kept name is allowed. It is cleared again below, so that the
  // same rename can be refused later in this test.
  ASSERT_TRUE(store_->updateAccount(id, [](StoredAccount& a) {
    a.developer = true;
    return true;
  }));
  ASSERT_EQ(o.post(player + "/rename", Json{{"name", "DevSkarm"}}).status, 200) << "a developer's account";
  ASSERT_TRUE(store_->updateAccount(id, [](StoredAccount& a) {
    a.developer = false;
    return true;
  }));
  // Goes in as UTF-8 and is held as UTF-16 in the account; the audit must give back the same text.
  ASSERT_EQ(o.post(player + "/rename", Json{{"name", "Новый"}}).status, 200);
  EXPECT_EQ(account(token).name, u"Новый");
  EXPECT_EQ(lastAudit(o, "rename")["after"], (Json{{"name", "Новый"}}));

  // Refused edits change nothing and leave no entry.
  const size_t entries = o.get("audit").body["entries"].size();
  // Each body breaks one rule: a negative amount, one too large, text in place of a number, a
  // fraction, and nothing to change. 4294967296 is 2 to the 32nd, which would turn into 0 if it
  // were cut to 32 bits instead of refused.
  const Json refused[] = {
      {{"coins", -1}}, {{"coins", 4294967296LL}}, {{"coins", "5"}}, {{"gems", 1.5}}, Json::object(),
  };
  for (const Json& body : refused) EXPECT_EQ(o.post(player + "/balances", body).status, 400) << body.dump();
  EXPECT_EQ(o.post(player + "/fighter", Json{{"key", "Nobody"}, {"owned", true}}).status, 400);
  // The literal is split because a hex escape takes in every hex digit that follows: "\x01b" would
  // be the single character 0x1b, not 0x01 and a b.
  EXPECT_EQ(o.post(player + "/rename", Json{{"name", std::string("a\x01") + "b"}}).status, 400);
  EXPECT_EQ(o.post(player + "/rename", Json{{"name", std::string(17, 'x')}}).status, 400);
  EXPECT_EQ(o.post(player + "/rename", Json{{"name", "DevSkarm"}}).status, 400) << "not a developer's account";
  EXPECT_EQ(o.send("POST", "/console/api/" + player + "/balances", "{not json").status, 400);
  EXPECT_EQ(o.post("players/999999/balances", Json{{"coins", 1}}).status, 404);
  // Still the amount set at the start, so none of the refused bodies was applied in part.
  EXPECT_EQ(account(token).coins, 777);
  EXPECT_EQ(o.get("audit").body["entries"].size(), entries);
}

// Three accounts on three devices share a code with two uses, so the third refusal comes from the
// limit and not from an account redeeming twice.
TEST_F(ConsoleApi, PromoMadeInTheConsoleIsRedeemedByTheGameAndCounted) {
  const std::string a = client_->create("device-a"), b = client_->create("device-b"), c = client_->create("device-c");
  Operator o = editor();
  // Neither refused request may leave the code behind, or they would stand in the way of the valid
  // one that follows.
  EXPECT_EQ(o.post("promos", Json{{"code", "WINTER"}, {"coins", 0}}).status, 400);
  EXPECT_EQ(o.post("promos", Json{{"code", "WINTER"}, {"coins", 30}, {"expires", "soon"}}).status, 400);
  ASSERT_EQ(o.post("promos", Json{{"code", "WINTER"}, {"coins", 30}, {"maxUses", 2}}).status, 200);
  EXPECT_EQ(client_->promo("WINTER", a).body, "30");
  EXPECT_EQ(client_->promo("WINTER", b).body, "30");
  EXPECT_EQ(client_->promo("WINTER", c).body, "no.") << "two uses only";
  Answer list = o.get("promos");
  Json winter;
  for (const auto& p : list.body["promos"])
    if (p["code"] == "WINTER") winter = p;
  EXPECT_EQ(winter["used"], 2) << list.text;
  // A new code had no earlier state, and the audit says so with null.
  EXPECT_EQ(lastAudit(o, "create promo")["before"], Json(nullptr));

  ASSERT_EQ(o.post("promos", Json{{"code", "SPRING"}, {"coins", 5}}).status, 200);
  ASSERT_EQ(o.post("promos/expire", Json{{"code", "SPRING"}}).status, 200);
  EXPECT_EQ(client_->promo("SPRING", a).body, "no.");
  // Expiring sets the end to the present second. The clock has not moved since, so the refusal
  // above shows that a code is already over at the very second it ends.
  EXPECT_EQ(lastAudit(o, "expire promo")["after"]["expiresAt"], clock_.nowSeconds());
  EXPECT_EQ(o.post("promos/expire", Json{{"code", "NONE"}}).status, 404);
}

TEST_F(ConsoleApi, ExportHoldsWhatAdminShowShowsAndDeleteRemovesThePlayer) {
  const std::string token = client_->create();
  const int32_t id = idOf(token);
  Operator o = editor();
  ASSERT_EQ(o.post("players/" + std::to_string(id) + "/fighter", Json{{"key", "Pimi"}, {"owned", true}}).status, 200);
  // What the command line prints is kept as text and compared as JSON, so spacing and the order of
  // members do not matter.
  std::ostringstream shown, ignored;
  ASSERT_EQ(adminShow(*store_, std::to_string(id), shown, ignored), 0);
  Answer exported = o.get("players/" + std::to_string(id) + "/export");
  ASSERT_EQ(exported.status, 200);
  EXPECT_EQ(exported.body["account"], Json::parse(shown.str()));
  // The one change is the fighter given above, which is why that edit is made before the export.
  EXPECT_EQ(exported.body["operatorChanges"].size(), 1u);
  EXPECT_EQ(exported.text.find(token), std::string::npos) << "never the token";
  EXPECT_EQ(exported.text.find(tokenHash(token)), std::string::npos) << "nor its hash";

  // The id has to be repeated in the body; a different one, here id + 1, deletes nothing.
  EXPECT_EQ(o.post("players/" + std::to_string(id) + "/delete", Json{{"confirm", id + 1}}).status, 400);
  ASSERT_EQ(o.post("players/" + std::to_string(id) + "/delete", Json{{"confirm", id}}).status, 200);
  EXPECT_EQ(o.get("players/" + std::to_string(id)).status, 404);
  EXPECT_EQ(client_->login(token).body, std::string(kUnknownTokenReply));
  // Once the player is gone, the audit entry still holds the account as it was shown before.
  EXPECT_EQ(lastAudit(o, "delete")["before"], Json::parse(shown.str()));
}

// The player's page shows when the game last talked to the server (written behind, never
// moved back) and the account's recent game events, the last fifty, newest first, only those
// that changed it; the export adds every promo code the player redeemed.
TEST_F(ConsoleApi, PlayerPageShowsLastSeenAndRecentEventsAndTheExportTheRedemptions) {
  const std::string token = client_->create();
  const int32_t id = idOf(token);
  const std::string player = "players/" + std::to_string(id);
  Operator o = editor();
  EXPECT_EQ(o.get(player).body["lastSeen"], 0) << "never seen since it was kept";

  // The hour between writes is far longer than the test, which leaves the writing to the flush
  // calls below and makes the zero before the first flush certain.
  LastSeen lastSeen(*store_, std::chrono::hours(1));
  service_->setLastSeen(&lastSeen);
  const int64_t first = clock_.nowSeconds();
  ASSERT_EQ(client_->login(token).status, 200);
  EXPECT_EQ(o.get(player).body["lastSeen"], 0) << "written behind, not by the login";
  ASSERT_TRUE(lastSeen.flush());
  EXPECT_EQ(o.get(player).body["lastSeen"], first);
  clock_.advance(600);
  ASSERT_EQ(client_->event(token, u"edit_name", u"Eventful").body, "ok.");
  // Older than what is stored by more than an hour, so the flush after it must keep first + 600.
  lastSeen.saw(id, first - 5000);  // a late write of an old sighting
  ASSERT_TRUE(lastSeen.flush());
  Answer page = o.get(player);
  EXPECT_EQ(page.body["lastSeen"], first + 600);
  ASSERT_EQ(page.body["events"].size(), 1u) << page.text;
  EXPECT_EQ(page.body["events"][0], (Json{{"at", first + 600}, {"event", "edit_name"}, {"value", "Eventful"}}));
  // A refused report changes nothing, so it is no event of the account.
  EXPECT_EQ(client_->event(token, u"edit_name", u"").body, "no.");
  EXPECT_EQ(o.get(player).body["events"].size(), 1u);
  // lastSeen is local to this test and the service outlives it, so the pointer is taken back
  // before it would dangle.
  service_->setLastSeen(nullptr);

  // Writes five events more than are kept, with values 0 to 54 for a limit of fifty. The newest
  // fifty are 54 down to 5, so 0 to 4 and the earlier rename drop out.
  for (int i = 0; i < AccountStore::kRecentEvents + 5; ++i)
    ASSERT_TRUE(store_->updateAccountFor(id, AccountEvent{first + 1000 + i, "add_trophies", std::to_string(i)},
                                         [](StoredAccount& a) {
                                           ++a.trophies;
                                           return true;
                                         }));
  page = o.get(player);
  ASSERT_EQ(page.body["events"].size(), static_cast<size_t>(AccountStore::kRecentEvents));
  EXPECT_EQ(page.body["events"][0]["value"], std::to_string(AccountStore::kRecentEvents + 4)) << "the newest first";
  EXPECT_EQ(page.body["events"].back()["value"], "5") << "the oldest beyond fifty are gone";

  ASSERT_EQ(o.post("promos", Json{{"code", "KEPT"}, {"coins", 3}}).status, 200);
  ASSERT_EQ(client_->promo("KEPT", token).body, "3");
  Answer exported = o.get(player + "/export");
  ASSERT_EQ(exported.status, 200);
  // The redemption carries the clock's time, which still stands at first + 600; the later times of
  // the loop above were only given to the store by hand.
  EXPECT_EQ(exported.body["promoRedemptions"], (Json::array({{{"code", "KEPT"}, {"at", first + 600}}})));
  EXPECT_EQ(exported.body["lastSeen"], first + 600);
  EXPECT_EQ(exported.body["recentEvents"].size(), static_cast<size_t>(AccountStore::kRecentEvents));

  ASSERT_EQ(o.post(player + "/delete", Json{{"confirm", id}}).status, 200);
  // For a deleted account the store still answers, with empty lists, so the test can tell rows
  // that are gone from a read that failed.
  auto gone = store_->activityOf(id, AccountStore::kRecentEvents);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->events.empty());
  EXPECT_TRUE(gone->redemptions.empty());
}

// These two changes go to the store without the console, yet must land in the same trail, marked
// as coming from the command line.
TEST_F(ConsoleApi, CommandLineChangesAreInTheAuditAndTheTrailIsSearchable) {
  const std::string token = client_->create();
  const int32_t id = idOf(token);
  std::ostringstream out, err;
  ASSERT_EQ(adminBan(*store_, std::to_string(id), true, out, err), 0) << err.str();
  ASSERT_EQ(adminPromoAdd(*store_, "CLI", "10", "", "", out, err), 0) << err.str();
  Operator o = editor();
  Json ban = lastAudit(o, "ban");
  EXPECT_EQ(ban["who"].get<std::string>().rfind("command line:", 0), 0u) << ban.dump();
  EXPECT_EQ(ban["after"], (Json{{"banned", true}}));
  // %20 is a space: the search is for "promo CLI", the kind and the name together.
  EXPECT_EQ(o.get("audit?q=promo%20CLI").body["entries"].size(), 1u);
  EXPECT_EQ(o.get("audit?q=nothing-like-this").body["entries"].size(), 0u);
}

TEST_F(ConsoleApi, ShopShowsTodayAndThirtyDaysAsTheServerAnswers) {
  Operator o = editor();
  Answer shop = o.get("shop");
  ASSERT_EQ(shop.status, 200);
  // Today and the thirty days after it; days[0] is today.
  ASSERT_EQ(shop.body["days"].size(), 31u);
  for (int slot = 1; slot <= 3; ++slot) {
    // Slots count from 1 in the game's path and from 0 in the console's list. Asking the game
    // server itself for the names shows that players get the same offers.
    const std::string name = client_->get(std::string(protocol::ShopSlotPrefix) + std::to_string(slot) + "/name").body;
    EXPECT_EQ(shop.body["days"][0]["offers"][slot - 1]["name"], name) << slot;
  }
  // The reply fetched earlier is kept while the clock moves seven days on, so its days[7] is
  // compared as a forecast with what the game then answers.
  clock_.advance(int64_t{86400} * 7);
  const std::string later = client_->get(std::string(protocol::ShopSlotPrefix) + "1/name").body;
  EXPECT_EQ(shop.body["days"][7]["offers"][0]["name"], later);
  EXPECT_EQ(shop.body["boxes"]["bigBoxGoldPrice"], service_->policy().bigBoxGoldPrice);
}

// The real program's "operator add": a hash in a file only its owner reads, never the
// password; a short password or a bad role writes nothing; a broken file lets nobody in.
TEST(ConsoleOperators, OperatorAddWritesAHashOnlyTheOwnerReads) {
  const auto dir = freshTempDir("operators");
  const std::string file = (dir / "ops").string();
  // Runs the program through the shell with the password on its standard input, and returns its
  // exit code, or -1 if it did not end by itself. The args go in as they are, so a name with a
  // space has to bring its own quotes.
  auto add = [&](const std::string& password, const std::string& args) {
    const std::string command = "printf '%s\\n' '" + password + "' | " + SKARM_SERVER_BINARY + " operator add " + args +
                                " --operators " + file + " --password-stdin >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // A short password, an unknown role and a name with a space each end with 2. The check after
  // them shows that not even an empty file was made.
  EXPECT_EQ(add("short", "ann --role editor"), 2);
  EXPECT_EQ(add("long-enough-password", "ann --role admin"), 2);
  EXPECT_EQ(add("long-enough-password", "'ann x' --role editor"), 2);
  EXPECT_FALSE(std::filesystem::exists(file));
  ASSERT_EQ(add("long-enough-password", "ann --role editor"), 0);
  ASSERT_EQ(add("other-long-password", "bob --role viewer"), 0);
  // Adding a name again replaces its role and its hash instead of making a second entry.
  ASSERT_EQ(add("changed-long-password", "ann --role viewer"), 0);
  // Compared as a whole, so a further right for the group or others fails as surely as a missing
  // one for the owner.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The three accepted passwords all contain this word, so one search covers them.
  EXPECT_EQ(text.find("password"), std::string::npos) << text;
  std::string error;
  auto operators = console::loadOperators(file, error);
  ASSERT_TRUE(operators) << error;
  ASSERT_EQ(operators->size(), 2u);
  // The first entry is ann's: she keeps her place in the file, now with the new role, and only the
  // new password fits.
  EXPECT_EQ((*operators)[0].role, console::Role::Viewer);
  EXPECT_TRUE(console::verifyPassword((*operators)[0].hash, "changed-long-password"));
  EXPECT_FALSE(console::verifyPassword((*operators)[0].hash, "long-enough-password"));

  // A hash that is plain text, a role that does not exist, and a line that ends after the name.
  for (const char* broken : {"ann editor plaintext\n", "ann root $argon2id$v=19$x\n", "ann\n"}) {
    // The stream is a temporary that closes at the end of this statement, so the text is in the
    // file before it is loaded.
    std::ofstream(file) << broken;
    EXPECT_FALSE(console::loadOperators(file, error)) << broken;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace skarm::server::testing
