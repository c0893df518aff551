/*
 * Checks the match clock: how it splits and prints its running time, when it passes whole minutes
 * to the game manager's time objective, and how its controls move it between stopped, running and
 * paused. The fixture tests step a simulated world and read the outcome from the clock, the
 * objective and the on-screen texts. Display and reports are checked separately, because reports
 * wait while PlayerMovement::isGameEnded is set and the display does not.
 */
#include "match/stopwatch.h"

#include <gtest/gtest.h>

#include <cmath>

#include "match_fixture.h"

namespace tov {
namespace {

struct ClockCase {
  float elapsed;
  const char* text;
  int minutes;
  int seconds;
  float fraction;
};

TEST(StopwatchFormat, MinutesAndSecondsAtLeastTwoDigits) {
  // The parts are cut, not rounded, so 59.99 still reads 59 seconds. Minutes do not wrap into
  // hours: 6000 s reads as 100 minutes.
  const ClockCase cases[] = {
      {0.0f, "00 : 00", 0, 0, 0.0f},       {9.5f, "00 : 09", 0, 9, 0.5f},
      {59.99f, "00 : 59", 0, 59, 0.99f},   {60.0f, "01 : 00", 1, 0, 0.0f},
      {75.4f, "01 : 15", 1, 15, 0.4f},     {3599.0f, "59 : 59", 59, 59, 0.0f},
      {6000.0f, "100 : 00", 100, 0, 0.0f},
  };
  test::TestWorld world;
  Stopwatch* clock = CreateGameObject("clock")->AddComponent<Stopwatch>();
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.elapsed);
    clock->elapsedRunningTime = c.elapsed;
    EXPECT_EQ(clock->FormatTime(), c.text);
    EXPECT_EQ(clock->GetMinutes(), c.minutes);
    EXPECT_EQ(clock->GetSeconds(), c.seconds);
    // The value is a fraction of a second, not a count of thousandths: 75.4 gives 0.4.
    EXPECT_NEAR(clock->GetMilliseconds(), c.fraction, 1e-3);
    EXPECT_GE(clock->GetMilliseconds(), 0.0f);
    EXPECT_LT(clock->GetMilliseconds(), 1.0f);
  }
}

struct StopwatchTest : ::testing::Test {
  test::MatchStage stage;
  void SetUp() override {
    // A goal of 100 lies far beyond the minutes stepped in these tests, so a report does not end
    // the match unless a test lowers it.
    stage.manager->timeObjective = Objective{0, 100};
    stage.world.Step();  // the game manager starts and holds the world still
    // Cleared after the step above, since no minute is reported while this flag is set.
    PlayerMovement::isGameEnded = false;
  }
  int ReportedMinute() const { return stage.manager->timeObjective->currentAmount; }
};

TEST_F(StopwatchTest, ShowsZeroAndReportsNothingBeforeTheStart) {
  stage.world.StepSeconds(90);
  EXPECT_EQ(test::MatchStage::TextOf("timerText"), "00 : 00");
  EXPECT_EQ(ReportedMinute(), 0);
  EXPECT_EQ(stage.clock->minute, 0);
}

TEST_F(StopwatchTest, FirstMinuteIsReportedOnTheFrameSixtySecondsAreReached) {
  stage.clock->Begin();
  float before = 0;
  int frames = 0;
  // Sixty seconds take about 3600 frames of 1/60 s, and the limit of 4000 ends the loop if no
  // report comes. The time taken before each step shows that the report was not a frame early.
  while (ReportedMinute() == 0 && frames < 4000) {
    before = stage.clock->GetRawElapsedTime();
    stage.world.Step();
    ++frames;
  }
  ASSERT_EQ(ReportedMinute(), 1);
  EXPECT_LT(before, 60.0f);
  EXPECT_GE(stage.clock->GetRawElapsedTime(), 60.0f);
  EXPECT_EQ(test::MatchStage::TextOf("timerText"), "01 : 00");
  EXPECT_EQ(stage.clock->minute, 1);
}

TEST_F(StopwatchTest, MinutesWaitWhileTheWorldIsHeldAndFollowOnTheNextFrame) {
  stage.clock->Begin();
  PlayerMovement::isGameEnded = true;
  stage.world.StepSeconds(125);
  EXPECT_EQ(test::MatchStage::TextOf("timerText"), "02 : 05");
  EXPECT_EQ(ReportedMinute(), 0);
  EXPECT_EQ(stage.clock->minute, 0);

  PlayerMovement::isGameEnded = false;
  // One free frame is enough to catch up: the clock reports its total of 2 at once instead of
  // counting through 1.
  stage.world.Step();
  EXPECT_EQ(ReportedMinute(), 2);
  EXPECT_EQ(stage.clock->minute, 2);
}

TEST_F(StopwatchTest, StandsStillAtTimeScaleZero) {
  stage.clock->Begin();
  stage.world.StepSeconds(10);
  const float at = stage.clock->GetRawElapsedTime();
  // Frames still run at scale 0 but add no game time, so 30 s of steps leave the clock where it
  // was.
  Time::timeScale = 0;
  stage.world.StepSeconds(30);
  EXPECT_FLOAT_EQ(stage.clock->GetRawElapsedTime(), at);
  EXPECT_EQ(test::MatchStage::TextOf("timerText"), "00 : 10");
  Time::timeScale = 1;
  stage.world.StepSeconds(5);
  EXPECT_NEAR(stage.clock->GetRawElapsedTime(), at + 5, 0.05);
}

TEST_F(StopwatchTest, PauseTimeIsLeftOutOfTheRunningTime) {
  stage.clock->Begin();
  stage.world.StepSeconds(10);
  stage.clock->Pause();
  EXPECT_FALSE(stage.clock->running);
  EXPECT_TRUE(stage.clock->paused);
  stage.world.StepSeconds(5);
  stage.clock->Unpause();
  stage.world.StepSeconds(10);
  // 25 s have passed since Begin, and the 5 s of pause are taken off.
  EXPECT_NEAR(stage.clock->GetRawElapsedTime(), 20.0f, 0.05);
  EXPECT_NEAR(stage.clock->totalElapsedPausedTime, 5.0f, 0.05);

  // A resume in the pause's own frame adds the last measured pause length again.
  stage.clock->Pause();
  stage.clock->Unpause();
  EXPECT_NEAR(stage.clock->totalElapsedPausedTime, 10.0f, 0.05);
  stage.world.Step();
  EXPECT_NEAR(stage.clock->GetRawElapsedTime(), 15.0f, 0.05);
}

TEST_F(StopwatchTest, ControlsOutsideTheirStateDoNothing) {
  stage.clock->Pause();  // stopped: nothing to pause
  stage.clock->Unpause();
  EXPECT_FALSE(stage.clock->running);
  EXPECT_FALSE(stage.clock->paused);

  stage.world.StepSeconds(3);
  stage.clock->Begin();
  const float start = stage.clock->runningStartTime;
  // The start is a point in world time: the 3 s stepped here plus the single frame from SetUp.
  EXPECT_NEAR(start, 3.0f + 1.0f / 60.0f, 1e-3);
  // The wait makes a restart visible: if the second Begin took effect, the start would move to
  // about 5 s.
  stage.world.StepSeconds(2);
  stage.clock->Begin();  // already running
  EXPECT_FLOAT_EQ(stage.clock->runningStartTime, start);

  stage.clock->Pause();
  stage.clock->Begin();  // paused
  EXPECT_TRUE(stage.clock->paused);
  EXPECT_FALSE(stage.clock->running);
  stage.clock->isGameOver();  // only a running clock stops
  EXPECT_TRUE(stage.clock->paused);
}

TEST_F(StopwatchTest, StopFreezesTheDisplayAndResetClearsTheTimes) {
  stage.clock->Begin();
  stage.world.StepSeconds(75.4);
  stage.clock->isGameOver();
  const float frozen = stage.clock->GetRawElapsedTime();
  // A clock still running would read 01 : 35 after these 20 s.
  stage.world.StepSeconds(20);
  EXPECT_FLOAT_EQ(stage.clock->GetRawElapsedTime(), frozen);
  EXPECT_EQ(test::MatchStage::TextOf("timerText"), "01 : 15");
  EXPECT_EQ(stage.clock->minute, 1);

  stage.clock->Reset();
  EXPECT_EQ(stage.clock->GetRawElapsedTime(), 0.0f);
  EXPECT_EQ(stage.clock->runningStartTime, 0.0f);
  EXPECT_FALSE(stage.clock->running);
  EXPECT_EQ(stage.clock->minute, 1);  // the last report stays
}

TEST_F(StopwatchTest, OneMinuteTimeGoalEndsTheMatchWithTheClockText) {
  stage.manager->coinObjective = Objective{0, 5};
  // Replaces the fixture's 100, so the first reported minute meets the time goal while all 5 coins
  // are still missing, which shows the lose image.
  stage.manager->timeObjective = Objective{0, 1};
  stage.manager->LetsStartTheGame();
  // One second more than the goal needs: a clock that was not stopped would read 01 : 01.
  stage.world.StepSeconds(61);
  EXPECT_TRUE(PlayerMovement::isGameEnded);
  EXPECT_FALSE(stage.clock->running);
  EXPECT_EQ(test::MatchStage::TextOf("userTime"), "01 : 00");
  EXPECT_EQ(test::MatchStage::TextOf("timerText"), "01 : 00");
  EXPECT_TRUE(test::MatchStage::Find("loseImage")->activeSelf());
}

}  // namespace
}  // namespace tov
