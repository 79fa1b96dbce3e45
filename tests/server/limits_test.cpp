// The per-client limits: a single device cannot flood the server.
#include <random>

#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// Sends a running server more than its policy allows and counts what still gets through. Three
// budgets are tried apart: requests per address, new accounts per address and requests per
// account. A test sets its own policy and calls start before its first request. The refill rates
// are so low that the burst is the whole budget, which makes the counts exact. The last test sends
// random bodies instead and compares the stored account before and after.
class ServerLimits : public ServerFixture {};

TEST_F(ServerLimits, RequestsBeyondTheBurstAreRefused) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 0.001;  // effectively no refill within a test
  policy.requestBurst = 5;
  start(policy);
  int refused = 0, served = 0;
  // At 0.001 per second one more request would take 1000 seconds to earn, so 12 requests split
  // into 5 served and 7 refused.
  for (int i = 0; i < 12; ++i) {
    Sent reply = client_->get("/shop/characters_slot1/cost");
    if (reply.status == 429) {
      ++refused;
      EXPECT_EQ(reply.body, "slow down.");
    } else if (reply.status == 200) {
      ++served;
    }
  }
  EXPECT_EQ(served, 5);
  EXPECT_EQ(refused, 7);
}

TEST_F(ServerLimits, NewAccountsPerAddressAreCapped) {
  Policy policy = openPolicy();
  policy.createsPerHour = 3;
  start(policy);
  int tokens = 0;
  // The device ids differ, so the cap cannot be counting devices. A refused create is one whose
  // answer is not a 30-character token.
  for (int i = 0; i < 6; ++i) tokens += client_->create("d" + std::to_string(i)).size() == 30;
  EXPECT_EQ(tokens, 3);
}

TEST_F(ServerLimits, EventFloodIsRefusedWithTheRecordTheGameReads) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 0.001;
  policy.requestBurst = 4;
  start(policy);
  // The address's burst of 4 covers the create and three events.
  std::string token = client_->create();
  int accepted = 0;
  for (int i = 0; i < 6; ++i) accepted += client_->event(token, u"edit_icon", u"Tuvo").body == "ok.";
  EXPECT_EQ(accepted, 3);
  EXPECT_EQ(client_->event(token, u"open_box_free", u"box").status, 429);
}

TEST_F(ServerLimits, AccountBudgetAnswersWithARefusalRecord) {
  // The address budget is off, the account's runs out: reports then get the refusal the
  // game can show, and another account on the same address is not held back.
  Policy policy = openPolicy();
  policy.accountRequestsPerSecond = 0.001;
  policy.accountBurst = 3;
  // The create does not draw on the account's budget: three reports after it still pass with a
  // burst of 3.
  start(policy);
  std::string token = client_->create();
  std::string other = client_->create("device-2");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(client_->event(token, u"edit_icon", u"Tuvo").body, "ok.");
  // The form of the refusal follows the event: a rename-like report gets a bare "no.", a box gets
  // a full record with code 3.
  EXPECT_EQ(client_->event(token, u"edit_icon", u"Kazo").body, "no.");
  EXPECT_EQ(
      client_->event(token, u"open_box_free", u"box").body,
      R"({"code":3,"coins":0,"gems":0,"skarmersIs":"False","skarmerName":"","Reason":"Too many requests. Please wait a moment."})");
  EXPECT_EQ(client_->promo("WELCOME", token).body, "no.");
  // Still the icon of the last accepted report, so the refused Kazo changed nothing; 100 coins is
  // the starting amount, so the refused promo paid nothing.
  EXPECT_EQ(account(token).icon, u"Tuvo");
  EXPECT_EQ(account(token).coins, 100);
  EXPECT_EQ(client_->event(other, u"edit_icon", u"Kazo").body, "ok.");
}

TEST_F(ServerLimits, GarbageBodiesGetAnAnswerAndChangeNothing) {
  std::string token = client_->create();
  const StoredAccount before = account(token);
  // A fixed seed gives the same 400 bodies on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  httplib::Client raw("127.0.0.1", port_);
  const char* paths[] = {"/create", "/login", "/event", "/shop/promo"};
  // The real token is among the pieces, so a body can name an existing account. The NUL is built
  // with a length because a plain literal would end before it.
  const std::string pieces[] = {
      "Token=", token,    "event=", "value=",    "checksum=",         "%", "%0", "%00", "&", "=", "+", "%FF%FE",
      "\xC3",   "promo=", "token=", "anroidID=", std::string(1, '\0')};
  for (int i = 0; i < 400; ++i) {
    std::string body;
    const int parts = static_cast<int>(random() % 12);
    for (int p = 0; p < parts; ++p) {
      if (random() % 3 == 0) {
        body += static_cast<char>(random() % 256);
      } else {
        body += pieces[random() % std::size(pieces)];
      }
    }
    const char* path = paths[random() % std::size(paths)];
    auto res = raw.Post(path, body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << path << " " << body;
    // A 429 or a 500 fails here too; only an answer or a clean "bad request" passes.
    EXPECT_TRUE(res->status == 200 || res->status == 400) << path << " " << res->status;
  }
  const StoredAccount after = account(token);
  EXPECT_EQ(after.coins, before.coins);
  EXPECT_EQ(after.name, before.name);
  EXPECT_EQ(after.owned, before.owned);
  EXPECT_EQ(after.lastFreeBox, before.lastFreeBox);
}

}  // namespace
}  // namespace skarm::server::testing
