// The per-client limits: a single device cannot flood the server.
#include "server_fixture.h"

namespace skarm::server::testing {
namespace {

class Limits : public ServerFixture {};

TEST_F(Limits, RequestsBeyondTheBurstAreRefused) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 0.001;  // effectively no refill within a test
  policy.requestBurst = 5;
  start(policy);
  int refused = 0, served = 0;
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

TEST_F(Limits, NewAccountsPerAddressAreCapped) {
  Policy policy = openPolicy();
  policy.createsPerHour = 3;
  start(policy);
  int tokens = 0;
  for (int i = 0; i < 6; ++i) tokens += client_->create("d" + std::to_string(i)).size() == 30;
  EXPECT_EQ(tokens, 3);
}

TEST_F(Limits, OneAccountCannotFloodEvents) {
  Policy policy = openPolicy();
  policy.requestsPerSecond = 0.001;
  policy.requestBurst = 4;
  start(policy);
  // The address bucket is shared with create and the account bucket is per account; with
  // a burst of 4 the address allows 4 requests: 1 create and 3 events.
  std::string token = client_->create();
  int accepted = 0;
  for (int i = 0; i < 6; ++i) accepted += client_->event(token, u"edit_icon", u"Tuvo").body == "ok.";
  EXPECT_EQ(accepted, 3);
}

}  // namespace
}  // namespace skarm::server::testing
