/*
 * Runs real tweens on real objects inside a test world and checks what a game would see: values on
 * the transform, callbacks, counts and handles. Most tests start a tween, step the world by whole
 * frames of 1/60 s and compare with a value worked out from the elapsed time. Values at the end of
 * a run are mostly compared exactly, since a tween has to write its target itself there, not a
 * rounded neighbour. Others cover what happens between frames: cancelling, destroying targets,
 * resetting the world and starting tweens from callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "support/test_world.h"

using namespace tov;

namespace {

// The engine steps in float seconds; expected values use the same step.
const double kDt = static_cast<float>(1.0 / 60.0);

// GoogleTest builds a new fixture for each test, so each one gets its own world object. It has to
// be alive before Make is called, which holds because it is a member.
class TweenTest : public testing::Test {
 protected:
  test::TestWorld world;

  static GameObject* Make(const std::string& name, Transform* parent = nullptr) {
    return CreateGameObject(name, parent);
  }
  // Steps at the default 1/60 s, which the frame counts in the tests rely on: 30 frames are 0.5 s
  // and 6 frames are 0.1 s.
  void Frames(int n) { world.Step(n); }
  static glm::vec3 Scale(GameObject* go) { return go->transform()->localScale(); }
  static glm::vec3 Pos(GameObject* go) { return go->transform()->localPosition(); }
};

void ExpectVecNear(const glm::vec3& a, const glm::vec3& b, float tol,
                   const std::string& what = "") {
  EXPECT_NEAR(a.x, b.x, tol) << what;
  EXPECT_NEAR(a.y, b.y, tol) << what;
  EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Same orientation: both rotate the three axes alike.
void ExpectSameRotation(const glm::quat& a, const glm::quat& b, float tol,
                        const std::string& what = "") {
  // Rotated axes are compared, not the four components, because q and -q are the same orientation
  // with opposite signs.
  for (glm::vec3 axis : {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)})
    ExpectVecNear(a * axis, b * axis, tol, what);
}

// A behaviour whose Update runs a test's lambda.
struct Hook : Behaviour {
  // Filled in after the component has been added, so Update has to cope with an empty function.
  std::function<void()> update;
  void Update() override {
    if (update) update();
  }
};

// ---- every ease through a real tween ----

class EaseThroughTween : public TweenTest, public testing::WithParamInterface<Ease> {};

TEST_P(EaseThroughTween, FollowsTheCurveAndLandsExactlyOnTheEnd) {
  Ease ease = GetParam();
  GameObject* go = Make("box");
  // 2.3, -3.7 and 0.1 have no exact float form, so start + (end - start) * 1 could miss them by a
  // rounding step. The exact comparison at the end would notice.
  const glm::vec3 start(1, 1, 1), end(2.3f, -3.7f, 0.1f);
  int completed = 0;
  Tween::ScaleTo(go, end, 0.5f).setEase(ease).setOnComplete([&] { ++completed; });

  Frames(15);
  // Frame 15 of 30 gives a time of 0.5. It is built from the engine's own float step, so the
  // tolerance covers just the arithmetic of the tween.
  float k = Evaluate(ease, static_cast<float>(15 * kDt / 0.5));
  ExpectVecNear(Scale(go), start + (end - start) * k, 1e-5f, "halfway");
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(Tween::Count(go), 1);

  Frames(15);  // 30 frames = 0.5 s
  EXPECT_EQ(Scale(go), end);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(Tween::Count(go), 0);

  // Another full duration shows that an ended tween neither writes again nor completes a second
  // time.
  Frames(30);
  EXPECT_EQ(Scale(go), end);
  EXPECT_EQ(completed, 1);
}

// Punch ends on the start value and would fail the landing check; it has tests of its own further
// down.
std::vector<Ease> EasesButPunch() {
  std::vector<Ease> all;
  for (int i = 0; i < kEaseCount; ++i)
    if (static_cast<Ease>(i) != Ease::Punch) all.push_back(static_cast<Ease>(i));
  return all;
}

INSTANTIATE_TEST_SUITE_P(Tween, EaseThroughTween, testing::ValuesIn(EasesButPunch()),
                         [](const testing::TestParamInfo<Ease>& info) {
                           return std::string(EaseName(info.param));
                         });

TEST_F(TweenTest, DefaultEaseIsOutExpo) {
  GameObject* go = Make("box");
  Tween::MoveLocal(go, {10, 0, 0}, 1.0f);
  Frames(30);
  // At half time OutExpo is at 0.96875, so x should be near 9.69.
  EXPECT_NEAR(Pos(go).x, 10.0f * Evaluate(Ease::OutExpo, static_cast<float>(30 * kDt)), 1e-4f);
  EXPECT_GT(Pos(go).x, 9.0f);  // far past the linear 5 at half time
}

// The product dt * frames has to come to 0.5 in each case, the duration the test uses.
struct StepCase {
  double dt;   // seconds per frame
  int frames;  // whole frames in 0.5 s
};

TEST_F(TweenTest, ARunOfWholeFramesEndsOnItsLastFrameWhateverTheStep) {
  // In float, 25 steps of 0.02 s fall just short of 0.5 s; the run must still end there.
  const StepCase cases[] = {{1.0 / 60.0, 30}, {0.02, 25}, {1.0 / 30.0, 15}, {0.1, 5}};
  for (const StepCase& c : cases) {
    // Clears the tweens of the case before, so each step length starts from an empty world.
    World::Reset();
    GameObject* go = Make("box");
    int completed = 0;
    Tween::ScaleTo(go, glm::vec3(4), 0.5f).setEase(Ease::Linear).setOnComplete([&] {
      ++completed;
    });
    // Stops one frame short to prove that whatever makes up for the rounding does not end the run
    // a frame early.
    world.Step(c.frames - 1, c.dt);
    EXPECT_EQ(completed, 0) << "dt " << c.dt;
    world.Step(1, c.dt);
    EXPECT_EQ(completed, 1) << "dt " << c.dt;
    EXPECT_EQ(Scale(go), glm::vec3(4)) << "dt " << c.dt;
  }
}

// ---- spring and punch ----

TEST_F(TweenTest, SpringScaleFromZeroOvershootsThenEndsAtTheOriginalScale) {
  GameObject* cage = Make("cage");
  cage->transform()->localScale({2, 2, 2});
  float highest = 0;
  // ScaleFrom takes the scale the object has at the call, 2, as its end and writes the given start
  // at once. Setting the cage's scale therefore has to come first.
  Tween::ScaleFrom(cage, glm::vec3(0), 0.2f)
      .setEase(Ease::Spring)
      .setOnUpdateVector([&](const glm::vec3& s) { highest = std::max(highest, s.x); });
  EXPECT_EQ(Scale(cage), glm::vec3(0));  // no frame at full size before the pop

  Frames(12);  // 0.2 s
  // 2.1 is 5 percent over the final size; the curve itself goes more than 10 percent over, but 12
  // frames may miss its top.
  EXPECT_GT(highest, 2.1f);
  EXPECT_EQ(Scale(cage), glm::vec3(2, 2, 2));
  EXPECT_FALSE(Tween::IsTweening(cage));
}

TEST_F(TweenTest, PunchScaleKicksOutAndReturnsToTheScaleItHad) {
  GameObject* label = Make("label");
  const glm::vec3 original(2, 1, 3);
  label->transform()->localScale(original);
  // The starting extremes lie outside the expected scales, so the first callback replaces both.
  glm::vec3 highest(0), lowest(10);
  int completed = 0;
  // The kick appears although the ease is Linear: for PunchScale the ease shapes the clock, not
  // the path. The amount is added to the scale, so the peak is about (2.25, 1.25, 3.25).
  Tween::PunchScale(label, glm::vec3(0.25f), 0.5f)
      .setEase(Ease::Linear)
      .setOnUpdateVector([&](const glm::vec3& s) {
        highest = glm::max(highest, s);
        lowest = glm::min(lowest, s);
      })
      .setOnComplete([&] { ++completed; });

  Frames(29);
  EXPECT_TRUE(Tween::IsTweening(label));
  Frames(1);
  EXPECT_EQ(Scale(label), original);
  EXPECT_EQ(completed, 1);
  ExpectVecNear(highest, original + 0.25f, 0.02f, "reaches the amount");
  EXPECT_LT(lowest.x, original.x - 0.03f);  // swings through the original size
}

TEST_F(TweenTest, PunchScaleDefaultsToALinearClock) {
  GameObject* plain = Make("plain");
  GameObject* linear = Make("linear");
  Tween::PunchScale(plain, glm::vec3(0.25f), 0.5f);
  Tween::PunchScale(linear, glm::vec3(0.25f), 0.5f).setEase(Ease::Linear);
  for (int i = 0; i < 30; ++i) {
    Frames(1);
    // Exact equality on each frame, so a different default ease would show up on the way even
    // though both end alike.
    ASSERT_EQ(Scale(plain), Scale(linear)) << "frame " << i + 1;
  }
}

TEST_F(TweenTest, PunchEaseOnAnyTweenComesBackToTheStart) {
  GameObject* go = Make("box");
  Tween::MoveLocal(go, {0, 4, 0}, 0.5f).setEase(Ease::Punch);
  float highest = 0;
  // The last frame is kept out of the loop because it lands back on the start exactly.
  for (int i = 0; i < 29; ++i) {
    Frames(1);
    highest = std::max(highest, Pos(go).y);
  }
  Frames(1);
  EXPECT_GT(highest, 3.8f);
  EXPECT_EQ(Pos(go), glm::vec3(0));
}

// ---- loops ----

TEST_F(TweenTest, LoopingRotationJumpsBackAndNeverCompletes) {
  GameObject* coin = Make("coin");
  bool completed = false;
  Tween::RotateTo(coin, {0, 180, 0}, 2.0f)
      .setEase(Ease::Linear)
      .setLoop(LoopType::Loop)
      .setOnComplete([&] { completed = true; });
  // Takes the heading from the forward vector, which avoids the several Euler triples one
  // orientation can have. The result lies between -180 and 180 degrees.
  auto yaw = [&] {
    glm::vec3 f = coin->transform()->forward();
    return glm::degrees(std::atan2(f.x, f.z));
  };
  Frames(60);  // 1 s
  EXPECT_NEAR(yaw(), 90.0f, 0.05f);
  // 150 frames are 2.5 s; less one run of 2 s that leaves 0.5 s, a quarter of 180 degrees.
  Frames(90);  // 2.5 s: back at the start, a quarter into the second run
  EXPECT_NEAR(yaw(), 45.0f, 0.05f);
  // 750 frames are 12.5 s: six whole runs and again 0.5 s, so drift over many loops would show
  // here.
  Frames(600);
  EXPECT_NEAR(yaw(), 45.0f, 0.05f);  // 12.5 s
  EXPECT_FALSE(completed);
  EXPECT_EQ(Tween::Count(coin), 1);
}

TEST_F(TweenTest, LoopCountRunsThatManyTimesThenCompletesOnce) {
  std::vector<float> seen;
  int completed = 0;
  // A null target is valid for ValueTo, while ScaleTo refuses it. Such a tween belongs to no
  // object, so CountAll is the way to see it.
  Tween::ValueTo(nullptr, 0.0f, 10.0f, 1.0f)
      .setEase(Ease::Linear)
      .setLoop(LoopType::Loop, 2)
      .setOnUpdate([&](float v) { seen.push_back(v); })
      .setOnComplete([&] { ++completed; });
  Frames(120);
  // One update per frame, also on the frame where one run passes into the next. Entry i therefore
  // belongs to frame i + 1.
  ASSERT_EQ(seen.size(), 120u);
  EXPECT_NEAR(seen[29], 5.0f, 1e-3f);  // 0.5 s
  EXPECT_NEAR(seen[89], 5.0f, 1e-3f);  // 1.5 s, second run
  EXPECT_LT(seen[61], 1.0f);           // restarted after the first run
  EXPECT_EQ(seen.back(), 10.0f);
  EXPECT_EQ(completed, 1);
  Frames(60);
  EXPECT_EQ(seen.size(), 120u);
  EXPECT_EQ(Tween::CountAll(), 0);
}

TEST_F(TweenTest, TimePastTheEndOfALoopRunCarriesIntoTheNext) {
  // 0.11 s runs do not line up with 1/60 s frames.
  float last = -1;
  Tween::ValueTo(nullptr, 0.0f, 10.0f, 0.11f)
      .setEase(Ease::Linear)
      .setLoop(LoopType::Loop)
      .setOnUpdate([&](float v) { last = v; });
  Frames(10);
  // 10 frames are 0.1667 s; less one run of 0.11 s leaves 0.0567 s, so the value is about 5.15.
  // Restarting from zero at each loop would lose that remainder.
  EXPECT_NEAR(last, static_cast<float>((10 * kDt - 0.11) / 0.11 * 10.0), 1e-3f);
  Frames(10);  // 0.333 s: three runs in, 0.0033 s into the fourth
  EXPECT_NEAR(last, static_cast<float>((20 * kDt - 0.33) / 0.11 * 10.0), 1e-3f);
}

struct PingPongCase {
  // Counted from 1, so the lookup into the recorded values subtracts one.
  int frame;  // after this many frames of 1/60 s
  float value;
};

TEST_F(TweenTest, PingPongGoesThereAndBackAtTheRightTimes) {
  std::vector<float> seen;
  Tween::ValueTo(nullptr, 0.0f, 10.0f, 1.0f)
      .setEase(Ease::Linear)
      .setLoop(LoopType::PingPong)
      .setOnUpdate([&](float v) { seen.push_back(v); });
  Frames(300);
  // A round trip takes 120 frames. Frame 75 is 1.25 s, a quarter of the way back, so 7.5; frame
  // 225 is 3.75 s, or 1.75 s into the second trip, so 2.5.
  const PingPongCase cases[] = {{30, 5.0f},  {60, 10.0f}, {75, 7.5f},  {90, 5.0f},
                                {120, 0.0f}, {135, 2.5f}, {165, 7.5f}, {225, 2.5f}};
  for (const auto& c : cases) EXPECT_NEAR(seen[c.frame - 1], c.value, 2e-3f) << "frame " << c.frame;
  EXPECT_EQ(Tween::CountAll(), 1);
}

TEST_F(TweenTest, PingPongBackLegsEndExactlyOnTheStartValue) {
  GameObject* go = Make("element");
  const glm::vec3 start(0.3f, 0.7f, 1.1f), far(1.9f, 0.2f, 5.0f);
  go->transform()->localScale(start);
  int completed = 0;
  // A ping-pong count is in round trips: 2 means four legs of 30 frames and one completion at
  // frame 120.
  Tween::ScaleTo(go, far, 0.5f)
      .setEase(Ease::InOutCubic)
      .setLoop(LoopType::PingPong, 2)
      .setOnComplete([&] { ++completed; });
  Frames(30);
  // Turning points have to be exact as well, not just the final value.
  EXPECT_EQ(Scale(go), far);
  Frames(30);
  EXPECT_EQ(Scale(go), start);  // end of the first trip
  EXPECT_EQ(completed, 0);
  Frames(30);
  EXPECT_EQ(Scale(go), far);
  Frames(30);
  EXPECT_EQ(Scale(go), start);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(Tween::IsTweening(go));
}

// ---- delay and time scale ----

TEST_F(TweenTest, DelayHoldsTheStartThenRunsTheFullDuration) {
  GameObject* go = Make("box");
  go->transform()->localScale({1, 1, 1});
  // Delay and duration add up: the run starts at 0.5 s and ends at 1.5 s, frame 90.
  Tween::ScaleTo(go, {3, 3, 3}, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
  Frames(29);
  EXPECT_EQ(Scale(go), glm::vec3(1, 1, 1));
  Frames(31);  // 1.0 s: half of the run
  ExpectVecNear(Scale(go), glm::vec3(2, 2, 2), 1e-3f);
  Frames(29);
  EXPECT_LT(Scale(go).x, 3.0f);
  Frames(1);  // 1.5 s
  EXPECT_EQ(Scale(go), glm::vec3(3, 3, 3));
}

TEST_F(TweenTest, TimePastTheEndOfTheDelayCountsForTheTween) {
  float last = -1;
  Tween::ValueTo(nullptr, 0.0f, 10.0f, 1.0f)
      .setEase(Ease::Linear)
      .setDelay(0.125f)
      .setOnUpdate([&](float v) { last = v; });
  // 7 frames are 0.1167 s, still inside the delay of 0.125 s. The eighth passes it by 0.0083 s,
  // which puts the value near 0.083 instead of 0.
  Frames(7);
  EXPECT_EQ(last, -1.0f);  // no update while waiting
  Frames(1);               // 0.1333 s: 0.0083 s into the run
  EXPECT_NEAR(last, static_cast<float>((8 * kDt - 0.125) * 10.0), 1e-4f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
  GameObject* go = Make("box");
  // No start is given, so it is read at frame 30, after the move to x = 4. The rest is 4 + (10 -
  // 4) * 0.5 = 7; a start read at the call would give 5.
  Tween::MoveLocal(go, {10, 0, 0}, 1.0f).setEase(Ease::Linear).setDelay(0.5f);
  Frames(10);
  go->transform()->localPosition({4, 0, 0});  // moved by something else meanwhile
  Frames(50);                                 // 1.0 s: half way from 4 to 10
  EXPECT_NEAR(Pos(go).x, 7.0f, 1e-3f);
}

TEST_F(TweenTest, ExplicitStartIsWrittenAtOnceAndHeldThroughTheDelay) {
  GameObject* go = Make("box");
  // With an explicit start nothing needs to be read later, so the object takes it at the call and
  // does not show its old scale during the delay.
  Tween::ScaleFromTo(go, glm::vec3(0.5f), glm::vec3(1), 0.5f).setDelay(0.25f);
  EXPECT_EQ(Scale(go), glm::vec3(0.5f));
  Frames(14);
  EXPECT_EQ(Scale(go), glm::vec3(0.5f));
  // 45 frames in total are 0.75 s, the delay of 0.25 s and the run of 0.5 s.
  Frames(31);
  EXPECT_EQ(Scale(go), glm::vec3(1));
}

TEST_F(TweenTest, IgnoreTimeScaleRunsWhilePausedAndNormalTweensWait) {
  GameObject* panel = Make("panel");
  GameObject* enemy = Make("enemy");
  panel->transform()->localScale(glm::vec3(0.5f));
  int panelDone = 0;
  Tween::ScaleTo(panel, glm::vec3(1), 0.2f)
      .setEase(Ease::Linear)
      .setIgnoreTimeScale()
      .setOnComplete([&] { ++panelDone; });
  Tween::MoveLocal(enemy, {6, 0, 0}, 0.2f).setEase(Ease::Linear);
  // Set after both tweens exist, so the time scale has to be looked at on each step and not once
  // at creation.
  Time::timeScale = 0;
  Frames(6);
  ExpectVecNear(Scale(panel), glm::vec3(0.75f), 1e-4f);
  Frames(6);
  EXPECT_EQ(Scale(panel), glm::vec3(1));
  EXPECT_EQ(panelDone, 1);
  EXPECT_EQ(Pos(enemy), glm::vec3(0));
  EXPECT_EQ(Tween::Count(enemy), 1);

  Time::timeScale = 1;
  // The enemy's tween used up none of its 0.2 s during the pause, so six frames bring it to half
  // of 6.
  Frames(6);
  EXPECT_NEAR(Pos(enemy).x, 3.0f, 1e-3f);
  Frames(6);
  EXPECT_EQ(Pos(enemy), glm::vec3(6, 0, 0));
}

TEST_F(TweenTest, DelayOfAnIgnoreTimeScaleTweenRunsOnRealTime) {
  GameObject* go = Make("toast");
  // The delay is set before the flag on purpose: the order of the setters must not decide which
  // clock the delay uses.
  Tween::ValueTo(go, 0.0f, 1.0f, 0.1f).setDelay(0.1f).setIgnoreTimeScale();
  Time::timeScale = 0;
  Frames(13);  // 0.2 s of real time + a frame
  EXPECT_EQ(Tween::Count(go), 0);
}

// ---- per object: count, cancel, death ----

TEST_F(TweenTest, CountAndCancelArePerObject) {
  GameObject* a = Make("a");
  GameObject* b = Make("b");
  int completedA = 0, completedB = 0;
  Tween::ScaleTo(a, glm::vec3(2), 1.0f).setOnComplete([&] { ++completedA; });
  // Its delay of 5 s outlasts the 90 frames of the test, so the position must stay at zero even
  // without the cancel; what matters here is the count.
  Tween::MoveLocal(a, {1, 1, 1}, 1.0f).setDelay(5.0f).setOnComplete([&] { ++completedA; });
  Tween::ScaleTo(b, glm::vec3(2), 1.0f).setEase(Ease::Linear).setOnComplete([&] { ++completedB; });
  EXPECT_EQ(Tween::Count(a), 2);  // the delayed one counts too
  EXPECT_EQ(Tween::Count(b), 1);
  EXPECT_EQ(Tween::CountAll(), 3);

  Frames(30);
  // Taken before the cancel, part way through the run, so the later comparison shows neither a
  // jump to the end nor a return to the start.
  glm::vec3 stoppedAt = Scale(a);
  Tween::Cancel(a);
  EXPECT_EQ(Tween::Count(a), 0);
  EXPECT_FALSE(Tween::IsTweening(a));
  EXPECT_EQ(Tween::Count(b), 1);
  Frames(60);
  EXPECT_EQ(Scale(a), stoppedAt);  // stays where it was stopped
  EXPECT_EQ(Pos(a), glm::vec3(0));
  EXPECT_EQ(completedA, 0);
  EXPECT_EQ(Scale(b), glm::vec3(2));
  EXPECT_EQ(completedB, 1);
}

TEST_F(TweenTest, CancelCanRunTheCompletionsOnce) {
  GameObject* a = Make("a");
  int completed = 0;
  Tween::ScaleTo(a, glm::vec3(2), 1.0f).setOnComplete([&] { ++completed; });
  Tween::ValueTo(a, 0.0f, 1.0f, 1.0f).setOnComplete([&] { ++completed; });
  // Adds 10 where the others add 1, so the total tells which completions ran: 10 after cancelling
  // this one, 12 once the other two follow.
  TweenHandle third = Tween::MoveLocal(a, {1, 0, 0}, 1.0f).setOnComplete([&] { completed += 10; });
  Frames(3);
  Tween::Cancel(third, true);
  EXPECT_EQ(completed, 10);
  Tween::Cancel(third, true);  // already stopped: nothing more
  EXPECT_EQ(completed, 10);
  // Must skip the third tween, which has already run its completion; a second call would make this
  // 22.
  Tween::Cancel(a, true);
  EXPECT_EQ(completed, 12);
  Frames(120);
  EXPECT_EQ(completed, 12);
}

TEST_F(TweenTest, CancelByHandleAndByChannelStopOnlyThoseTweens) {
  GameObject* go = Make("panel");
  TweenHandle scale = Tween::ScaleTo(go, glm::vec3(2), 1.0f);
  TweenHandle move = Tween::MoveLocal(go, {1, 0, 0}, 1.0f);
  TweenHandle spin = Tween::RotateAround(go, {0, 1, 0}, 90, 1.0f);
  EXPECT_TRUE(scale.isRunning());
  Tween::Cancel(move);
  EXPECT_FALSE(move.isRunning());
  EXPECT_EQ(Tween::Count(go), 2);
  // Stops the spin alone: the scale tween sits on another channel of the same object and runs on.
  Tween::Cancel(go, TweenChannel::Rotation);
  EXPECT_FALSE(spin.isRunning());
  EXPECT_TRUE(scale.isRunning());
  Frames(60);
  EXPECT_EQ(Scale(go), glm::vec3(2));
  EXPECT_EQ(Pos(go), glm::vec3(0));
  // Both cancelled tweens were stopped before the first frame, so position and rotation were never
  // written.
  ExpectSameRotation(go->transform()->localRotation(), glm::quat(1, 0, 0, 0), 1e-6f);
}

TEST_F(TweenTest, HandleOfAnEndedTweenIsHarmless) {
  GameObject* go = Make("box");
  TweenHandle h = Tween::ScaleTo(go, glm::vec3(2), 0.1f);
  Frames(10);
  EXPECT_FALSE(h.isRunning());
  bool called = false;
  // The setters still chain on an ended handle but have no effect. On a live tween setFrom would
  // change the start, and the loop would keep it running.
  h.setOnComplete([&] { called = true; }).setDelay(1).setLoop(LoopType::Loop).setFrom(glm::vec3(7));
  Tween::Cancel(h, true);
  Frames(10);
  EXPECT_FALSE(called);
  EXPECT_EQ(Scale(go), glm::vec3(2));
}

TEST_F(TweenTest, NullTargetGivesAnEmptyHandleAndALogLine) {
  // The chained setEase shows that setters can be called on an empty handle, so callers need no
  // check before chaining.
  TweenHandle h = Tween::ScaleTo(nullptr, glm::vec3(2), 1.0f).setEase(Ease::Linear);
  EXPECT_FALSE(h.valid());
  EXPECT_FALSE(h.isRunning());
  EXPECT_TRUE(Debug::Contains("ScaleTo on a null object"));
  EXPECT_EQ(Tween::CountAll(), 0);
}

TEST_F(TweenTest, TweenDiesWithItsObjectWithoutCallbacks) {
  GameObject* doomed = Make("doomed");
  GameObject* child = Make("child", doomed->transform());
  GameObject* other = Make("other");
  int callbacks = 0;
  Tween::ScaleTo(doomed, glm::vec3(0), 0.5f).setOnComplete([&] { ++callbacks; });
  Tween::RotateAround(child, {0, 0, 1}, 720, 0.5f).setOnComplete([&] { ++callbacks; });
  Tween::ScaleTo(other, glm::vec3(3), 0.5f);
  Frames(10);
  // Taking the parent down takes the child's tween along. Both counts drop at once, before the
  // next frame runs.
  Destroy(doomed);
  EXPECT_EQ(Tween::Count(doomed), 0);  // marked: as good as gone
  EXPECT_EQ(Tween::Count(child), 0);
  // 50 frames in total, past the 30 the tweens would have needed, so a late completion would have
  // been counted.
  Frames(40);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(Tween::CountAll(), 0);
  EXPECT_EQ(Scale(other), glm::vec3(3));
}

TEST_F(TweenTest, ObjectDestroyedInTheFrameItsTweenWouldEndGetsNoCallback) {
  GameObject* doomed = Make("doomed");
  int callbacks = 0;
  Tween::ScaleTo(doomed, glm::vec3(0), 0.1f).setOnComplete([&] { ++callbacks; });
  Hook* hook = Make("killer")->AddComponent<Hook>();
  // A Ref turns false once its object is gone, so the hook can test it on any later frame, where
  // the raw pointer would dangle.
  Ref<GameObject> target(doomed);
  hook->update = [&] {
    // 0.1 s is six frames. Update runs ahead of the tween step in a frame, so the target is
    // already marked when its tween would finish.
    if (Time::frameCount == 6 && target) Destroy(target.get());
  };
  Frames(6);  // the tween's last frame, after the Destroy in Update
  EXPECT_FALSE(target);
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(Tween::CountAll(), 0);
}

TEST_F(TweenTest, TargetDestroyedByItsOwnLastUpdateGetsNoCompletion) {
  GameObject* go = Make("box");
  Ref<GameObject> ref(go);
  int completed = 0;
  // On the last step the update callback comes first, with progress 1, and the completion after
  // it. Destroying the target in between has to suppress the completion.
  Tween::ScaleTo(go, glm::vec3(2), 0.1f)
      .setOnUpdate([ref](float progress) {
        if (progress == 1.0f && ref) Destroy(ref.get());
      })
      .setOnComplete([&] { ++completed; });
  Frames(10);
  EXPECT_FALSE(ref);
  EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, CompletionTargetingADestroyedObjectSeesAFalseRef) {
  // The documented pattern: a callback captures Refs and checks them.
  GameObject* model = Make("model");
  GameObject* owner = Make("owner");
  Ref<GameObject> ownerRef(owner);
  // Starts as true, so the final check fails as well if the completion never runs.
  bool sawOwner = true;
  Tween::MoveBy(model, {0, 1, 0}, 0.5f).setOnComplete([ownerRef, &sawOwner] {
    sawOwner = bool(ownerRef);
  });
  Frames(1);
  Destroy(owner);
  Frames(40);
  EXPECT_FALSE(sawOwner);
}

TEST_F(TweenTest, ResetClearsEveryTween) {
  GameObject* go = Make("box");
  int completed = 0;
  // One tween on an object and one without: the reset has to drop both kinds and must not run
  // their completions.
  Tween::ScaleTo(go, glm::vec3(2), 1.0f).setOnComplete([&] { ++completed; });
  Tween::ValueTo(nullptr, 0.0f, 1.0f, 1.0f).setOnComplete([&] { ++completed; });
  Frames(2);
  World::Reset();
  EXPECT_EQ(Tween::CountAll(), 0);
  Frames(120);
  EXPECT_EQ(completed, 0);
}

// ---- callbacks ----

TEST_F(TweenTest, TweenStartedFromACompletionBeginsNextFrame) {
  // A collected coin: up, then back down while shrinking.
  GameObject* model = Make("model");
  model->transform()->localPosition({0, 1.5f, 0});
  int downStarted = 0;
  float yAtHandOver = 0;
  Tween::MoveBy(model, {0, 1, 0}, 0.5f)
      .setEase(Ease::Linear)
      .setOnComplete([&, m = Ref<GameObject>(model)] {
        if (!m) return;
        ++downStarted;
        Tween::MoveBy(m.get(), {0, -1, 0}, 0.3f).setEase(Ease::Linear);
        Tween::ScaleTo(m.get(), glm::vec3(0), 0.3f).setEase(Ease::Spring);
      });
  // The first move ends on frame 30 and its completion starts two more. Those are counted at once
  // but take no step in that frame, so y is still 2.5 and the scale still 1.
  Frames(30);
  EXPECT_EQ(downStarted, 1);
  EXPECT_EQ(Tween::Count(model), 2);
  yAtHandOver = Pos(model).y;
  EXPECT_NEAR(yAtHandOver, 2.5f, 1e-6f);
  EXPECT_EQ(Scale(model), glm::vec3(1));  // untouched in the frame they were made

  Frames(1);
  // First step of the way down: (1/60) / 0.3 is about 0.056, so y is near 2.444.
  EXPECT_NEAR(Pos(model).y, 2.5f - static_cast<float>(kDt / 0.3), 1e-4f);
  // 18 frames since the hand-over make 0.3 s, the full length of both new tweens.
  Frames(17);
  EXPECT_NEAR(Pos(model).y, 1.5f, 1e-5f);
  EXPECT_EQ(Scale(model), glm::vec3(0));
  EXPECT_EQ(downStarted, 1);
  EXPECT_EQ(Tween::CountAll(), 0);
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndTheTweenGoesOn) {
  GameObject* go = Make("box");
  int completed = 0;
  // The update throws on each of the six steps. The value has to be written all the same, and the
  // completion has to run.
  Tween::ScaleTo(go, glm::vec3(2), 0.1f)
      .setOnUpdate([](float) { throw std::runtime_error("bad update"); })
      .setOnComplete([&] { ++completed; });
  Frames(6);
  EXPECT_TRUE(Debug::Contains("bad update"));
  EXPECT_EQ(Scale(go), glm::vec3(2));
  EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, ValueToFeedsEveryStepAndEndsOnTheTarget) {
  // A fade that adds every value it sees, as the panel alpha does.
  GameObject* animator = Make("animator");
  std::vector<float> seen;
  Tween::ValueTo(animator, 0.2f, 0.9f, 0.1f)
      .setEase(Ease::Linear)
      .setIgnoreTimeScale()
      .setOnUpdate([&](float v) { seen.push_back(v); });
  Frames(10);
  // 0.1 s is six frames; the other four must add nothing. The start value 0.2 itself is not
  // reported.
  ASSERT_EQ(seen.size(), 6u);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  // The first report comes after one step of six: 0.2 + 0.7 / 6, about 0.317.
  EXPECT_NEAR(seen[0], 0.2f + 0.7f / 6.0f, 1e-4f);
  EXPECT_EQ(seen.back(), 0.9f);
}

TEST_F(TweenTest, VectorValueTo) {
  glm::vec3 last(0);
  Tween::ValueTo(nullptr, glm::vec3(1, 2, 3), glm::vec3(3, 2, 1), 0.5f)
      .setEase(Ease::Linear)
      .setOnUpdateVector([&](const glm::vec3& v) { last = v; });
  Frames(15);
  // At half time the components meet at 2: one rises, one stands still, one falls, so swapped
  // components would show at the end.
  ExpectVecNear(last, glm::vec3(2, 2, 2), 1e-4f);
  Frames(15);
  EXPECT_EQ(last, glm::vec3(3, 2, 1));
}

TEST_F(TweenTest, LaterTweenOnTheSamePropertyWins) {
  GameObject* go = Make("box");
  Tween::ScaleTo(go, glm::vec3(2), 1.0f).setEase(Ease::Linear);
  // Both tweens write the scale on each frame in the order they were started, so the second one's
  // value is what remains.
  Tween::ScaleTo(go, glm::vec3(3), 1.0f).setEase(Ease::Linear);
  EXPECT_EQ(Tween::Count(go), 2);  // no implicit cancel
  Frames(30);
  // The second begins after the first wrote its first step, so it starts from there.
  float start = 1.0f + static_cast<float>(kDt);
  EXPECT_NEAR(Scale(go).x, start + (3.0f - start) * 0.5f, 1e-4f);
  Frames(30);
  EXPECT_EQ(Scale(go), glm::vec3(3));
}

TEST_F(TweenTest, ReopeningAPanelAfterCancellingItsCloseTweenStaysOpen) {
  GameObject* panel = Make("panel");
  GameObject* content = Make("content", panel->transform());
  Ref<GameObject> panelRef(panel);
  auto close = [&] {
    // The completion hides the panel, which is why a close that is still running is a danger to a
    // later open.
    Tween::ScaleTo(content, glm::vec3(0.7f), 0.2f).setIgnoreTimeScale().setOnComplete([panelRef] {
      if (panelRef) panelRef->SetActive(false);
    });
  };
  auto open = [&] {
    // Cancelled without asking for completions. Left alone, the close tween would finish 7 frames
    // after the reopening and switch the panel off.
    Tween::Cancel(content, TweenChannel::Scale);
    content->transform()->localScale(glm::vec3(0.5f));
    panel->SetActive(true);
    Tween::ScaleTo(content, glm::vec3(1), 0.2f).setIgnoreTimeScale();
  };
  close();
  Frames(5);
  open();
  Frames(30);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(Scale(content), glm::vec3(1));
}

// ---- rotations and own-axis moves ----

TEST_F(TweenTest, ThreeFullTurnsEndOnTheOriginalOrientation) {
  GameObject* wheel = Make("wheel");
  // A tilted start tells the wheel's own y axis from the world's; with no tilt both would give the
  // same result.
  const glm::quat original = EulerToQuat({20, 35, 0});
  wheel->transform()->localRotation(original);
  float turned = 0;
  // The update of a RotateBy reports the degrees turned so far, not a progress from 0 to 1.
  Tween::RotateBy(wheel, {0, 1, 0}, 1080, 3.0f).setEase(Ease::Linear).setOnUpdate([&](float d) {
    turned = d;
  });

  Frames(45);  // a quarter of the time: 270 degrees about its own y axis
  EXPECT_NEAR(turned, 270.0f, 0.01f);
  ExpectSameRotation(wheel->transform()->localRotation(),
                     original * glm::angleAxis(glm::radians(270.0f), glm::vec3(0, 1, 0)), 1e-4f,
                     "270");
  // Turning about its own axis keeps that axis still.
  ExpectVecNear(wheel->transform()->localRotation() * glm::vec3(0, 1, 0),
                original * glm::vec3(0, 1, 0), 1e-5f);

  Frames(60);  // 1.75 s: 630 degrees, i.e. 270 again but mid-second turn
  EXPECT_NEAR(turned, 630.0f, 0.01f);
  // 180 frames are the full 3 s. Three whole turns are no change of orientation, so the end must
  // match the start closely, without error gathered over the steps.
  Frames(75);
  EXPECT_EQ(turned, 1080.0f);
  ExpectSameRotation(wheel->transform()->localRotation(), original, 1e-6f, "end");
}

TEST_F(TweenTest, SpinToAnAnglePlusSixTurnsLandsOnTheAngle) {
  GameObject* wheel = Make("wheel");
  glm::vec3 euler(0);
  // 2160 degrees are six full turns, so the wheel travels 2190 degrees and comes to rest at 30.
  // The callback gets the angle without wrapping.
  Tween::RotateAxisTo(wheel, EulerAxis::Z, 30 + 2160, 10.0f)
      .setEase(Ease::OutCubic)
      .setOnUpdateVector([&](const glm::vec3& e) { euler = e; });
  Frames(300);  // half time: OutCubic is 7/8 of the way
  // 2190 * 0.875 is about 1916 degrees.
  EXPECT_NEAR(euler.z, 2190.0f * 0.875f, 0.5f);
  Frames(300);
  EXPECT_EQ(euler, glm::vec3(0, 0, 2190));
  ExpectSameRotation(wheel->transform()->localRotation(), EulerToQuat({0, 0, 30}), 1e-6f);
}

TEST_F(TweenTest, RotateAxisToKeepsTheOtherAngles) {
  GameObject* diamond = Make("diamond");
  diamond->transform()->localEulerAngles({30, 40, 0});
  // Moves z from 0 to 180 while x and y stay at 30 and 40, so half time is (30, 40, 90).
  Tween::RotateAxisTo(diamond, EulerAxis::Z, 180, 1.0f).setEase(Ease::Linear);
  Frames(30);
  ExpectSameRotation(diamond->transform()->localRotation(), EulerToQuat({30, 40, 90}), 1e-3f);
  Frames(30);
  ExpectSameRotation(diamond->transform()->localRotation(), EulerToQuat({30, 40, 180}), 1e-4f);
}

TEST_F(TweenTest, MoveByUsesTheObjectsOwnAxes) {
  GameObject* box = Make("box");
  box->transform()->localPosition({1, 0, 1});
  box->transform()->localEulerAngles({0, 90, 0});  // own +z faces world +x
  // The offset is turned by the box's rotation before it is added: 2 along its own z becomes 2
  // along x, from (1, 0, 1) by way of (2, 0, 1) to (3, 0, 1).
  Tween::MoveBy(box, {0, 0, 2}, 0.5f).setEase(Ease::Linear);
  Frames(15);
  ExpectVecNear(Pos(box), glm::vec3(2, 0, 1), 1e-4f);
  Frames(15);
  ExpectVecNear(Pos(box), glm::vec3(3, 0, 1), 1e-5f);
}

}  // namespace
