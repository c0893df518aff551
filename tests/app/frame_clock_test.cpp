#include <gtest/gtest.h>

#include <chrono>

#include "platform/core/time.h"
#include "windowed.h"

namespace tov::app {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// The world's step is the real time between frames, within what a step may take.
TEST(FrameClockTest, StepsRealTimeBetweenFramesWithinTheLimits) {
  FrameClock clock;
  const FrameClock::Point t0 = FrameClock::Clock::now();
  EXPECT_EQ(clock.Tick(t0), 0.0);  // the first frame has nothing before it
  EXPECT_NEAR(clock.Tick(t0 + milliseconds(16)), 0.016, 1e-9);
  EXPECT_NEAR(clock.Tick(t0 + milliseconds(50)), 0.034, 1e-9);
  // A page that was hidden for a minute gets one ordinary long step, not a minute.
  EXPECT_NEAR(clock.Tick(t0 + seconds(60)), Time::maximumDeltaTime, 1e-6);
  EXPECT_NEAR(clock.Tick(t0 + seconds(60) + milliseconds(20)), 0.020, 1e-9);
  // A clock that goes back never runs the world backwards.
  EXPECT_EQ(clock.Tick(t0 + seconds(59)), 0.0);
  EXPECT_NEAR(clock.Tick(t0 + seconds(59) + milliseconds(10)), 0.010, 1e-9);
}

}  // namespace
}  // namespace tov::app
