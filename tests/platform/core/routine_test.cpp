/*
 * Tests the coroutines and delayed calls that belong to a Behaviour. Host offers small routines
 * that write to a trace or raise a counter; the tests start them, step frames and compare what ran
 * and when. A routine runs up to its first wait inside StartCoroutine, so a ticker already stands
 * at 1 before any frame and at 4 after three. Pausing is done with Time::timeScale, and the
 * endings covered are stopping by name or handle, deactivation, destruction and exceptions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/routine_scheduler.h"
#include "support/test_world.h"

using namespace tov;

namespace {

struct Host : Behaviour {
  std::vector<std::string> trace;
  Routine Waits(float game, float real) {
    trace.push_back("begin");
    co_await WaitForSeconds{game};
    trace.push_back("game@" + std::to_string(Time::frameCount));
    co_await WaitForSecondsRealtime{real};
    trace.push_back("real@" + std::to_string(Time::frameCount));
  }
  // Keeps only the pointer, and never ends by itself, so the caller's int must stay alive for as
  // long as frames are stepped with the routine running.
  Routine Ticker(int* counter) {
    for (;;) {
      ++*counter;
      co_await NextFrame{};
    }
  }
  Routine Inner() {
    trace.push_back("inner-begin");
    co_await NextFrame{};
    trace.push_back("inner-end");
  }
  Routine Outer() {
    trace.push_back("outer-begin");
    // The outer routine stays suspended until the inner one has finished, then goes on in that
    // same frame without waiting for another.
    co_await Inner();
    trace.push_back("outer-end");
  }
  Routine Thrower() {
    // Waiting first moves the throw out of StartCoroutine and into a later Step, where the
    // scheduler has to deal with it.
    co_await NextFrame{};
    throw std::runtime_error("routine failed");
  }
};

struct RoutineTest : ::testing::Test {
  test::TestWorld world;
  Host* host = nullptr;
  void SetUp() override { host = CreateGameObject("host")->AddComponent<Host>(); }
};

TEST_F(RoutineTest, RunsSynchronouslyUpToItsFirstWait) {
  host->StartCoroutine(host->Waits(1.0f, 1.0f));
  EXPECT_EQ(host->trace, std::vector<std::string>{"begin"});
}

TEST_F(RoutineTest, GameTimeWaitsStandStillWhenPausedRealTimeWaitsGoOn) {
  host->StartCoroutine(host->Waits(0.5f, 0.5f));
  world.Step(30);  // exactly 0.5 s of game time
  ASSERT_EQ(host->trace.size(), 2u);
  EXPECT_EQ(host->trace[1], "game@30");
  Time::timeScale = 0;
  world.Step(30);  // real-time wait finishes while paused
  ASSERT_EQ(host->trace.size(), 3u);
  // The real-time wait began in frame 30, when the game-time wait ended, and 30 more frames of
  // 1/60 s make its 0.5 s.
  EXPECT_EQ(host->trace[2], "real@60");

  host->trace.clear();
  host->StartCoroutine(host->Waits(0.1f, 10.0f));
  world.Step(120);
  EXPECT_EQ(host->trace, std::vector<std::string>{"begin"});  // paused: no game time passes
  Time::timeScale = 1;
  world.Step(6);
  // Six frames give the 0.1 s of game time, which adds the second entry; the 10 s real-time wait
  // after it is still running.
  EXPECT_EQ(host->trace.size(), 2u);
}

TEST_F(RoutineTest, DelayedCallsStandStillWhenPaused) {
  int fired = 0;
  host->Invoke(
      "Later", [&] { ++fired; }, 0.25f);
  EXPECT_TRUE(host->IsInvoking("Later"));
  Time::timeScale = 0;
  world.Step(60);
  EXPECT_EQ(fired, 0);
  Time::timeScale = 1;
  // 15 frames of 1/60 s are exactly the 0.25 s delay, none of which was used up during the pause.
  world.Step(15);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(host->IsInvoking("Later"));
  host->Invoke(
      "Cancelled", [&] { fired += 10; }, 0.1f);
  host->CancelInvoke("Cancelled");
  world.Step(30);
  EXPECT_EQ(fired, 1);
}

TEST_F(RoutineTest, NamedRoutineStopsByName) {
  int a = 0, b = 0;
  host->StartCoroutine("MakeToast", host->Ticker(&a));
  host->StartCoroutine("Other", host->Ticker(&b));
  world.Step(3);
  host->StopCoroutine("MakeToast");
  world.Step(3);
  EXPECT_EQ(a, 4);  // first tick at start, one per frame for three frames
  // One tick at the start and one in each of six frames: stopping the other name left this routine
  // alone.
  EXPECT_EQ(b, 7);
}

TEST_F(RoutineTest, RoutinesEndWithTheirObjectOrItsDeactivation) {
  int ticks = 0;
  host->StartCoroutine(host->Ticker(&ticks));
  world.Step(2);
  host->gameObject()->SetActive(false);
  world.Step(2);
  EXPECT_EQ(ticks, 3);
  host->gameObject()->SetActive(true);
  world.Step(2);
  EXPECT_EQ(ticks, 3);  // deactivation ended it for good

  host->StartCoroutine(host->Ticker(&ticks));
  Destroy(host->gameObject());
  world.Step(3);
  // The fourth tick came from StartCoroutine, before Destroy. None follows, even in the frame at
  // whose end the object goes away.
  EXPECT_EQ(ticks, 4);
}

TEST_F(RoutineTest, AwaitingARoutineRunsItInline) {
  host->StartCoroutine(host->Outer());
  EXPECT_EQ(host->trace, (std::vector<std::string>{"outer-begin", "inner-begin"}));
  world.Step();
  EXPECT_EQ(host->trace,
            (std::vector<std::string>{"outer-begin", "inner-begin", "inner-end", "outer-end"}));
}

TEST_F(RoutineTest, ThrowingRoutineIsLoggedAndOthersContinue) {
  int ticks = 0;
  host->StartCoroutine(host->Thrower());
  host->StartCoroutine(host->Ticker(&ticks));
  world.Step(3);
  EXPECT_TRUE(Debug::Contains("routine failed"));
  EXPECT_EQ(ticks, 4);
}

TEST_F(RoutineTest, WaitUntilAndEndOfFrame) {
  bool flag = false;
  std::vector<std::string> order;
  struct Waiter : Behaviour {
    // Both pointers are uninitialised until the test sets them, so that must happen before Run is
    // started and its condition reads flag.
    bool* flag;
    std::vector<std::string>* order;
    Routine Run() {
      co_await WaitUntil{[this] { return *flag; }};
      order->push_back("until@" + std::to_string(Time::frameCount));
      co_await WaitForEndOfFrame{};
      order->push_back("eof@" + std::to_string(Time::frameCount));
    }
    void LateUpdate() override {
      if (Time::frameCount == 3) order->push_back("late@3");
    }
  };
  auto* w = CreateGameObject("w")->AddComponent<Waiter>();
  w->flag = &flag;
  w->order = &order;
  w->StartCoroutine(w->Run());
  world.Step(2);
  EXPECT_TRUE(order.empty());
  flag = true;
  world.Step();
  // Fixes the order within one frame: a fulfilled WaitUntil resumes before LateUpdate, and
  // WaitForEndOfFrame resumes after it.
  EXPECT_EQ(order, (std::vector<std::string>{"until@3", "late@3", "eof@3"}));
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedAndLogged) {
  host->gameObject()->SetActive(false);
  int ticks = 0;
  EXPECT_FALSE(host->StartCoroutine(host->Ticker(&ticks)));
  // Calling Ticker only creates the routine. Its body does not begin until it is started, so a
  // refused start leaves no trace, not even the first tick.
  EXPECT_EQ(ticks, 0);
  EXPECT_TRUE(Debug::Contains("inactive"));
}

}  // namespace

namespace {

TEST_F(RoutineTest, AThrowingConditionEndsOnlyItsRoutine) {
  struct Guarded : Behaviour {
    int ticks = 0;
    Routine ThrowsStd() {
      co_await WaitUntil{[]() -> bool { throw std::runtime_error("condition broke"); }};
      ++ticks;
    }
    Routine ThrowsOther() {
      // An int is not a std::exception, so a handler for that type alone would let this one escape
      // into the frame loop.
      co_await WaitUntil{[]() -> bool { throw 7; }};
      ++ticks;
    }
  };
  auto* g = CreateGameObject("guarded")->AddComponent<Guarded>();
  int ticks = 0;
  g->StartCoroutine(g->ThrowsStd());
  g->StartCoroutine(g->ThrowsOther());
  host->StartCoroutine(host->Ticker(&ticks));
  world.Step(3);
  EXPECT_EQ(g->ticks, 0);
  EXPECT_EQ(ticks, 4);
  EXPECT_TRUE(Debug::Contains("condition broke"));
  EXPECT_EQ(detail::RoutineScheduler::Get().Count(), 1u);  // only the ticker is left
}

TEST_F(RoutineTest, RepeatingCallsFireOnTheirPeriodUntilCancelled) {
  std::vector<std::int64_t> frames;
  host->InvokeRepeating(
      "Tick", [&] { frames.push_back(Time::frameCount); }, 0.5f, 0.25f);
  world.Step(60);  // 1 s: at 0.5, 0.75 and 1.0 s
  // The first call comes after 0.5 s, frame 30, and each later one 0.25 s or 15 frames after the
  // last.
  EXPECT_EQ(frames, (std::vector<std::int64_t>{30, 45, 60}));
  Time::timeScale = 0;
  world.Step(60);
  EXPECT_EQ(frames.size(), 3u);
  Time::timeScale = 1;
  host->CancelInvoke();  // every pending call of the component
  world.Step(60);
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_FALSE(host->IsInvoking("Tick"));
}

TEST_F(RoutineTest, DelayedCallsEndWithTheirComponent) {
  int fired = 0;
  host->Invoke(
      "Later", [&] { ++fired; }, 0.1f);
  host->InvokeRepeating(
      "Often", [&] { ++fired; }, 0.1f, 0.1f);
  // Destroys the component alone, not its object. It is gone at the end of the first frame, well
  // before the calls fall due at 0.1 s, about six frames in.
  Destroy(host);
  world.Step(30);
  EXPECT_EQ(fired, 0);
}

TEST_F(RoutineTest, StopByHandleStopsOnlyThatRoutine) {
  int a = 0, b = 0;
  RoutineHandle first = host->StartCoroutine(host->Ticker(&a));
  host->StartCoroutine(host->Ticker(&b));
  host->StopCoroutine(first);
  world.Step(2);
  // Only the tick made inside StartCoroutine; the handle was stopped before the first frame.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  host->StopAllCoroutines();
  world.Step(2);
  EXPECT_EQ(b, 3);
}

}  // namespace

namespace {

// Turning an object off and on again within one frame still ends its routines: the
// deactivation counts even though the frame never saw it inactive.
TEST_F(RoutineTest, DeactivatingAndReactivatingInOneFrameStopsRoutines) {
  int ticks = 0;
  host->StartCoroutine(host->Ticker(&ticks));
  // A timed wait next to the per-frame one, so both kinds are seen to end. Its 0.05 s are about
  // three frames, so the ten stepped below would show it if it had survived.
  host->StartCoroutine(host->Waits(0.05f, 0.05f));
  world.Step(1);
  ASSERT_EQ(ticks, 2);
  host->gameObject()->SetActive(false);
  host->gameObject()->SetActive(true);
  world.Step(10);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(host->trace, std::vector<std::string>{"begin"});
  // The object itself is fine: a routine started now runs.
  host->StartCoroutine(host->Ticker(&ticks));
  world.Step(1);
  // The new ticker adds one tick at its start and one in the frame: 2 + 2 = 4. Had the old ticker
  // come back to life, the count would be higher.
  EXPECT_EQ(ticks, 4);
}

}  // namespace
