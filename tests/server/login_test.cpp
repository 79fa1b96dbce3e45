// "/create" and "/login": the token, the starting account, bans, the version policy and
// the answer for a token the server does not know.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>

#include "server/console/sessions.h"
#include "server/tokens.h"
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

// Checks what a device gets from create and login, and what the store keeps of it. The tests make
// an account through the client, change the stored account or the policy where needed, then
// compare the login's reply. A policy that shapes new accounts has to be started before the
// create. Bans are written straight to the store while the server runs, so a login must answer
// from the stored state.
class ServerLogin : public ServerFixture {};

// Compared byte for byte, so order and types count: ownership is the text "True" or "False", an
// unset name is the text "null", while coins, gems and code are numbers.
const std::string kStartRecord =
    R"({"trophies":0,"coins":100,"gems":10,"ID":1,"Varla":"True","Pimi":"False","Tarko":"False",)"
    R"("Kazo":"False","Tikk":"False","Quenna":"False","Ravik":"False","Zuda":"False","Nilo":"False",)"
    R"("Ozzi":"False","Gorv":"False","Nebb":"False","name":"null","icon":"Varla","code":0})";

// The stored hashes are looked up as written: a change of their form would lose every account.
TEST(TokenTexts, HashesSeedsAndSecretsAreLowerCaseHex) {
  // This is the SHA-256 digest of "abc" as 64 hex digits.
  EXPECT_EQ(tokenHash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const auto lowerHex = [](const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  };
  const std::string seed = newBattleSeed(), secret = console::randomSecret();
  // The sizes are checked as well because all_of is true for an empty string. 32 digits carry 16
  // bytes, 64 carry 32.
  EXPECT_EQ(seed.size(), 32u);
  EXPECT_TRUE(lowerHex(seed)) << seed;
  EXPECT_EQ(secret.size(), 64u);
  EXPECT_TRUE(lowerHex(secret)) << secret;
}

TEST_F(ServerLogin, CreateGivesThirtyCharacterTokenAndLoginTheStartingAccount) {
  std::string token = client_->create();
  ASSERT_EQ(token.size(), 30u);
  // The character is taken as unsigned because isalnum is undefined for negative values.
  EXPECT_TRUE(std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isalnum(c); }));

  Sent reply = client_->login(token);
  EXPECT_EQ(reply.status, 200);
  // Members exactly in the record's order, every one present.
  EXPECT_EQ(reply.body, kStartRecord);

  StoredAccount stored = account(token);
  EXPECT_EQ(stored.device.deviceId, "device-1");
  EXPECT_EQ(stored.device.osVersion, "Android 13");
}

TEST_F(ServerLogin, TokensAreDistinctAndStoredOnlyAsHashes) {
  std::set<std::string> tokens;
  for (int i = 0; i < 20; ++i) tokens.insert(client_->create("device-" + std::to_string(i)));
  // A repeated token would collapse in the set and leave fewer than 20.
  EXPECT_EQ(tokens.size(), 20u);
  // The server and the store are let go before the files are read, so nothing writes to them
  // meanwhile.
  stop();
  store_.reset();
  if (!onPostgres()) {
    // No token appears anywhere in the database file or its write-ahead log.
    std::string bytes;
    for (auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      bytes += std::string(std::istreambuf_iterator<char>(in), {});
    }
    for (const auto& t : tokens) {
      EXPECT_EQ(bytes.find(t), std::string::npos);
      // Finding the hash proves that the bytes read really hold the accounts; without it, the
      // check above would also pass on an empty read.
      EXPECT_NE(bytes.find(tokenHash(t)), std::string::npos);
    }
  }
  std::string error;
  // Opened again from disk, the store must still find each account by its hash, and must not
  // accept the token itself as a key.
  store_ = openStore(db_, error);
  ASSERT_TRUE(store_) << error;
  for (const auto& t : tokens) {
    EXPECT_TRUE(store_->findIdByTokenHash(tokenHash(t)));
    EXPECT_FALSE(store_->findIdByTokenHash(t));
  }
}

TEST_F(ServerLogin, UnknownOrMissingTokenIsNeitherBanNorAccount) {
  client_->create();
  // Empty, too short, the right length but never issued, and one character too long all get the
  // same reply, as does a missing field below.
  for (const std::string& token : std::vector<std::string>{"", "x", std::string(30, 'A'), std::string(31, 'A')}) {
    Sent reply = client_->login(token);
    EXPECT_EQ(reply.body, std::string(kUnknownTokenReply)) << token;
  }
  Sent noToken = client_->post("/login", {{"anroidID", "d"}});
  EXPECT_EQ(noToken.body, std::string(kUnknownTokenReply));
}

TEST_F(ServerLogin, BannedAccountGetsBanAndUnbanRestoresIt) {
  std::string token = client_->create();
  ASSERT_TRUE(store_->updateAccount(idOf(token), [](StoredAccount& a) {
    a.banned = true;
    return true;
  }));
  EXPECT_EQ(client_->login(token).body, "ban.");
  ASSERT_TRUE(store_->updateAccount(idOf(token), [](StoredAccount& a) {
    a.banned = false;
    return true;
  }));
  EXPECT_EQ(client_->login(token).body.find("{\"trophies\""), 0u);
}

TEST_F(ServerLogin, VersionBelowMinimumGetsCodeThree) {
  Policy policy = openPolicy();
  policy.minClientVersion = "1.2";
  start(policy);
  std::string token = client_->create();
  // Parts compare as numbers: 1.10 passes a minimum of 1.2 because 10 is above 2, though as text
  // it would sort lower. 1.2.0 equals 1.2, and an empty or non-numeric version counts as too old.
  struct Case {
    std::string version;
    bool update;
  } cases[] = {{"1.0", true},  {"1.1.9", true},  {"", true},      {"beta", true},
               {"1.2", false}, {"1.2.0", false}, {"1.10", false}, {"2", false}};
  for (const auto& c : cases) {
    std::string body = client_->login(token, c.version).body;
    const std::string tail = c.update ? "\"code\":3}" : "\"code\":0}";
    // The code is the record's last member, so the end of the body is enough. A body shorter than
    // the tail would make substr throw.
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail) << c.version;
  }
}

TEST_F(ServerLogin, BanIsCheckedBeforeVersion) {
  Policy policy = openPolicy();
  policy.minClientVersion = "9.0";
  start(policy);
  std::string token = client_->create();
  ASSERT_TRUE(store_->updateAccount(idOf(token), [](StoredAccount& a) {
    a.banned = true;
    return true;
  }));
  EXPECT_EQ(client_->login(token).body, "ban.");
}

TEST_F(ServerLogin, StartingStateComesFromThePolicy) {
  Policy policy = openPolicy();
  // All three differ from the usual 100, 10 and Varla, so a built-in default cannot pass. Zero
  // gems must be taken as a value, not as unset.
  policy.startCoins = 7;
  policy.startGems = 0;
  policy.startIcon = u"Tuvo";
  start(policy);
  std::string body = client_->login(client_->create()).body;
  EXPECT_NE(body.find("\"coins\":7,\"gems\":0,"), std::string::npos) << body;
  EXPECT_NE(body.find("\"icon\":\"Tuvo\""), std::string::npos) << body;
}

}  // namespace
}  // namespace skarm::server::testing
