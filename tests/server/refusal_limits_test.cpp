// The limiter's bookkeeping and the refusal log, driven with a clock of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/rate_limiter.h"
#include "server/refusal_log.h"

namespace skarm::server::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(RateLimiterTable, CostPerCallStaysConstantWithManyClients) {
  RateLimiter limiter(1, 5);
  const auto t0 = Clock::now();
  // 60,000 addresses, none of which has refilled yet: every call still looks at two at most.
  size_t worst = 0;
  for (int i = 0; i < 60000; ++i) {
    EXPECT_TRUE(limiter.allow("10.0." + std::to_string(i), t0 + std::chrono::microseconds(i)));
    worst = std::max(worst, limiter.examinedLastCall());
  }
  EXPECT_LE(worst, 2u);
  EXPECT_EQ(limiter.clients(), 60000u);
  // Later, the refilled buckets are forgotten two a call while one client keeps talking.
  for (int i = 0; i < 30000; ++i) limiter.allow("one", t0 + 60s + std::chrono::microseconds(i));
  EXPECT_LE(limiter.clients(), 2u);
  EXPECT_LE(limiter.examinedLastCall(), 2u);
}

TEST(RateLimiterTable, BudgetsHoldAndTheTableIsCapped) {
  RateLimiter limiter(1, 3, 1000);
  const auto t0 = Clock::now();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_FALSE(limiter.allow("a", t0));
  EXPECT_TRUE(limiter.allow("b", t0));  // another client has its own budget
  EXPECT_TRUE(limiter.allow("a", t0 + 1s));
  EXPECT_FALSE(limiter.allow("a", t0 + 1s));
  for (int i = 0; i < 5000; ++i) limiter.allow("c" + std::to_string(i), t0 + 1s);
  EXPECT_LE(limiter.clients(), 1000u);
}

struct Captured {
  std::vector<std::string> lines;
  RefusalLog log{RefusalLog::Limits{}, [this](std::string_view line) { lines.emplace_back(line); }};
};

TEST(RefusalLogLines, RepeatsOfALineAreSummedUpAtTheEndOfTheInterval) {
  Captured c;
  const auto t0 = Clock::now();
  for (int i = 0; i < 10000; ++i)
    c.log.refuse("refused /event from 1.2.3.4: rate limit", t0 + std::chrono::microseconds(i));
  c.log.refuse("refused /login from 5.6.7.8: unknown token", t0 + 1s);
  ASSERT_EQ(c.lines.size(), 2u);
  c.log.flush(t0 + 5s, false);  // the interval is not over
  ASSERT_EQ(c.lines.size(), 2u);
  c.log.flush(t0 + 11s, false);
  ASSERT_EQ(c.lines.size(), 3u);
  EXPECT_EQ(c.lines[2], "refused /event from 1.2.3.4: rate limit (and 9999 more in the last 11 s)");
  // A new interval writes the line again when it comes back.
  c.log.refuse("refused /event from 1.2.3.4: rate limit", t0 + 12s);
  EXPECT_EQ(c.lines.size(), 4u);
}

TEST(RefusalLogLines, ManyDifferentLinesStayWithinTheRate) {
  Captured c;
  const auto t0 = Clock::now();
  // 100,000 different refusals over 10 s: a burst, then 20 lines a second, then one summary.
  for (int i = 0; i < 100000; ++i)
    c.log.refuse("refused /create from 10.0.0." + std::to_string(i) + ": too many new accounts",
                 t0 + std::chrono::microseconds(i * 99));
  c.log.flush(t0 + 10s, false);
  const RefusalLog::Limits limits;
  EXPECT_LE(c.lines.size(), static_cast<size_t>(limits.lineBurst + limits.linesPerSecond * 10 + 2));
  const size_t written = c.lines.size() - 1;
  EXPECT_EQ(c.lines.back(),
            std::to_string(100000 - written) + " further refusals in the last 10 s not shown line by line");
}

}  // namespace
}  // namespace skarm::server::testing
