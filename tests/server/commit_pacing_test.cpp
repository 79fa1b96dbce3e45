// How long the writer gathers before a commit, on a clock the test sets.
#include "server/commit_pacing.h"

#include <gtest/gtest.h>

namespace skarm::server {
namespace {

using namespace std::chrono_literals;
using Clock = CommitPacing::Clock;

const Clock::time_point kStart = Clock::time_point(1h);

TEST(CommitPacing, BeforeAnyCommitNothingIsWaitedFor) {
  const CommitPacing pacing;
  EXPECT_EQ(pacing.budget(), Clock::duration::zero()) << "a lone first change is committed at once";
  EXPECT_FALSE(pacing.worthWaitingForReturns());
}

TEST(CommitPacing, TheGatheringLastsAboutACommitButNeverLongerThanTheCap) {
  CommitPacing fast;
  fast.committed(300us, {}, kStart);
  EXPECT_EQ(fast.budget(), std::chrono::duration_cast<Clock::duration>(300us));
  CommitPacing slow;
  slow.committed(40ms, {}, kStart);
  EXPECT_EQ(slow.budget(), CommitPacing::kMaxGather) << "a slow disk must not hold every change for a whole flush";
}

// Callers coming back well within a commit are worth a wait; players over a network, or
// callers that come back after about a commit, are not.
TEST(CommitPacing, OnlyCallersComingBackWellWithinACommitAreWaitedFor) {
  struct Case {
    const char* what;
    Clock::duration back;
    bool worth;
  };
  for (const Case& c : {Case{"back in a tenth of a commit", 200us, true}, Case{"back in a commit", 2ms, false},
                        Case{"back much later", 500ms, false}}) {
    SCOPED_TRACE(c.what);
    CommitPacing pacing;
    Clock::time_point now = kStart;
    // Enough rounds for the moving average to leave its "late" starting guess behind.
    for (int round = 0; round < 60; ++round) {
      pacing.committed(2ms, {7, 8}, now);
      now += c.back;
      pacing.arriving(7, now);
      pacing.arriving(8, now);
      now += 1ms;
    }
    EXPECT_EQ(pacing.worthWaitingForReturns(), c.worth);
  }
}

TEST(CommitPacing, AnAccountIsSampledOnceAnAnswerAndNeverForAnother) {
  CommitPacing pacing;
  pacing.committed(2ms, {5}, kStart);
  const auto lateGuess = pacing.returnEstimate();
  // An account that shares 5's slot but was not answered, and a second arrival of 5 after
  // one answer, leave the estimate alone.
  pacing.arriving(5 + 1024, kStart + 10us);
  EXPECT_EQ(pacing.returnEstimate(), lateGuess);
  pacing.arriving(5, kStart + 10us);
  const auto afterOne = pacing.returnEstimate();
  EXPECT_LT(afterOne, lateGuess);
  pacing.arriving(5, kStart + 20us);
  EXPECT_EQ(pacing.returnEstimate(), afterOne);
}

}  // namespace
}  // namespace skarm::server
