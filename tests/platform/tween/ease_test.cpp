/*
 * Pins down the easing curves as plain functions of time, without any tween or engine. A
 * parameterised suite runs over every Ease value and checks the ends, continuity and the name
 * round trip. The plain tests then compare single points with hand-worked numbers and check
 * shapes: mirror images, symmetry, monotone curves, overshoot, settling. Shapes are judged by
 * sampling, so their bounds leave room for a peak that falls between two samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/tween/ease.h"

using namespace tov;

namespace {

// Casts 0 to kEaseCount - 1, so the enumerators must run from zero without gaps for the suite to
// cover them all.
std::vector<Ease> AllEases() {
  std::vector<Ease> all;
  for (int i = 0; i < kEaseCount; ++i) all.push_back(static_cast<Ease>(i));
  return all;
}

// Becomes the suffix of the test's name. GoogleTest wants those unique and made of letters, digits
// and underscores, so ease names have to keep to that.
std::string Name(const testing::TestParamInfo<Ease>& info) {
  return std::string(EaseName(info.param));
}

class EveryEase : public testing::TestWithParam<Ease> {};

TEST_P(EveryEase, EndsArePinnedAndOutOfRangeTimeIsClamped) {
  Ease ease = GetParam();
  // Punch returns to where it began, so its end value is 0 where the others reach 1.
  float end = ease == Ease::Punch ? 0.0f : 1.0f;
  EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
  EXPECT_EQ(Evaluate(ease, 1.0f), end);
  EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f);
  EXPECT_EQ(Evaluate(ease, 2.0f), end);
  // NaN fails every ordered comparison, so a clamp made of plain less-than tests could let it
  // through; it has to come out as the start value.
  EXPECT_EQ(Evaluate(ease, std::nanf("")), 0.0f);
}

TEST_P(EveryEase, IsContinuousInside) {
  // No jumps between neighbouring samples (a wrong branch boundary shows up here); the
  // steepest curve, Punch, moves about 0.0023 per sample.
  Ease ease = GetParam();
  float previous = Evaluate(ease, 0.0f);
  for (int i = 1; i <= 10000; ++i) {
    // The bound of 0.01 is about four times the steepest real step, wide enough for rounding and
    // still far below a visible jump.
    float v = Evaluate(ease, static_cast<float>(i) / 10000.0f);
    ASSERT_LT(std::abs(v - previous), 0.01f) << "at t=" << i / 10000.0;
    previous = v;
  }
}

TEST_P(EveryEase, NameRoundTrips) {
  auto parsed = EaseFromName(EaseName(GetParam()));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ease, EveryEase, testing::ValuesIn(AllEases()), Name);

TEST(EaseNames, UnknownNameIsRejectedAndDefaultIsInQuad) {
  // A longer spelling of a known name must fail too: the match is on the whole name, not on a
  // prefix.
  EXPECT_FALSE(EaseFromName("OutExponential").has_value());
  EXPECT_FALSE(EaseFromName("").has_value());
  // Ease{} is the enumerator with value 0, so InQuad has to stay first. This is not the default of
  // a tween, which is OutExpo.
  EXPECT_EQ(Ease{}, Ease::InQuad);
  EXPECT_EQ(EaseName(Ease::OutExpo), "OutExpo");
}

struct Known {
  Ease ease;
  float t;
  double expected;
};

// Values worked out by hand from each curve's definition.
TEST(EaseValues, MatchTheirDefinitions) {
  // In-out curves are two half-size copies: InOutQuad at 0.25 is half of InQuad at 0.5, 0.25 / 2 =
  // 0.125, and at 0.75 it is 1 - 0.125 = 0.875. Likewise InBounce at 0.5 is 1 - 0.765625 =
  // 0.234375, and InElastic at 0.9 is 1 - 1.25 = -0.25.
  const Known cases[] = {
      {Ease::Linear, 0.25f, 0.25},
      {Ease::InQuad, 0.5f, 0.25},
      {Ease::OutQuad, 0.5f, 0.75},
      {Ease::InOutQuad, 0.25f, 0.125},
      {Ease::InOutQuad, 0.75f, 0.875},
      {Ease::InCubic, 0.5f, 0.125},
      {Ease::OutCubic, 0.5f, 0.875},
      {Ease::InOutCubic, 0.25f, 0.0625},
      {Ease::InQuart, 0.5f, 0.0625},
      {Ease::OutQuart, 0.5f, 0.9375},
      {Ease::InOutQuart, 0.25f, 0.03125},
      {Ease::InExpo, 0.5f, 0.03125},
      {Ease::OutExpo, 0.5f, 0.96875},
      {Ease::InOutExpo, 0.25f, 0.015625},
      {Ease::InSine, 0.5f, 1.0 - std::sqrt(0.5)},
      {Ease::OutSine, 0.5f, std::sqrt(0.5)},
      {Ease::InOutSine, 0.25f, (1.0 - std::sqrt(0.5)) / 2.0},
      {Ease::InBack, 0.5f, 2.70158 * 0.125 - 1.70158 * 0.25},
      {Ease::OutBack, 0.5f, 1.0 + 2.70158 * -0.125 + 1.70158 * 0.25},
      {Ease::OutBounce, 0.5f, 0.765625},
      {Ease::OutBounce, 1.0f / 2.75f, 1.0},  // first landing
      {Ease::InBounce, 0.5f, 0.234375},
      {Ease::OutElastic, 0.1f, 1.25},  // 2^-1 * sin(pi/6) + 1
      {Ease::InElastic, 0.9f, -0.25},
  };
  for (const Known& c : cases)
    EXPECT_NEAR(Evaluate(c.ease, c.t), c.expected, 2e-6) << EaseName(c.ease) << " at " << c.t;
}

TEST(EaseShapes, OutCurvesMirrorInCurves) {
  const std::pair<Ease, Ease> pairs[] = {
      {Ease::InQuad, Ease::OutQuad},     {Ease::InCubic, Ease::OutCubic},
      {Ease::InQuart, Ease::OutQuart},   {Ease::InExpo, Ease::OutExpo},
      {Ease::InSine, Ease::OutSine},     {Ease::InBack, Ease::OutBack},
      {Ease::InBounce, Ease::OutBounce}, {Ease::InElastic, Ease::OutElastic},
  };
  for (auto [in, out] : pairs)
    for (int i = 1; i < 100; ++i) {
      float t = static_cast<float>(i) / 100.0f;
      // An out curve is its in curve turned by half a turn. For the quadratic pair at t = 0.25: 1
      // - 0.75 * 0.75 = 0.4375. The ends are left to the pinned-ends test.
      ASSERT_NEAR(Evaluate(out, t), 1.0f - Evaluate(in, 1.0f - t), 1e-5)
          << EaseName(out) << " at " << t;
    }
}

TEST(EaseShapes, InOutCurvesAreSymmetric) {
  const Ease inOut[] = {Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutExpo,
                        Ease::InOutSine, Ease::InOutBack,  Ease::InOutBounce};
  for (Ease e : inOut) {
    // Follows from the symmetry: f(0.5) = 1 - f(0.5) has the one solution 0.5. The loop below can
    // then stop short of the middle.
    EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-5) << EaseName(e);
    for (int i = 1; i < 50; ++i) {
      float t = static_cast<float>(i) / 100.0f;
      ASSERT_NEAR(Evaluate(e, 1.0f - t), 1.0f - Evaluate(e, t), 1e-5) << EaseName(e) << " at " << t;
    }
  }
}

TEST(EaseShapes, PlainCurvesNeverGoBackNorLeaveTheRange) {
  const Ease monotone[] = {Ease::Linear,    Ease::InQuad,     Ease::OutQuad,    Ease::InOutQuad,
                           Ease::InCubic,   Ease::OutCubic,   Ease::InOutCubic, Ease::InQuart,
                           Ease::OutQuart,  Ease::InOutQuart, Ease::InExpo,     Ease::OutExpo,
                           Ease::InOutExpo, Ease::InSine,     Ease::OutSine,    Ease::InOutSine};
  for (Ease e : monotone) {
    // Starting from 0 makes the first comparison the lower range check as well. Equal neighbours
    // pass, so flat stretches are allowed, but there is no tolerance for a step back.
    float previous = 0;
    for (int i = 1; i <= 200; ++i) {
      float v = Evaluate(e, static_cast<float>(i) / 200.0f);
      ASSERT_GE(v, previous) << EaseName(e) << " at step " << i;
      ASSERT_LE(v, 1.0f) << EaseName(e);
      previous = v;
    }
  }
}

TEST(EaseShapes, OvershootingCurvesOvershoot) {
  auto extremes = [](Ease e) {
    // Both start at 0, so a curve that stays at or above 0 reports a low of exactly 0.
    float lo = 0, hi = 0;
    for (int i = 0; i <= 1000; ++i) {
      float v = Evaluate(e, static_cast<float>(i) / 1000.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    return std::pair{lo, hi};
  };
  EXPECT_GT(extremes(Ease::OutBack).second, 1.05f);
  EXPECT_LT(extremes(Ease::InBack).first, -0.05f);
  // The samples include t = 0.1, where the curve stands at 1.25, so 1.2 is sure to be passed.
  EXPECT_GT(extremes(Ease::OutElastic).second, 1.2f);
  EXPECT_GT(extremes(Ease::Spring).second, 1.1f);
}

TEST(EaseShapes, SpringRisesFastOvershootsAndSettles) {
  EXPECT_GT(Evaluate(Ease::Spring, 0.1f), 0.3f);  // quicker than linear at the start
  bool above = false, belowAgain = false;
  for (int i = 1; i < 1000; ++i) {
    float v = Evaluate(Ease::Spring, static_cast<float>(i) / 1000.0f);
    if (v > 1.0f) above = true;
    // Counts only once the curve has been above 1; otherwise the first rise from 0 would already
    // satisfy it.
    if (above && v < 1.0f) belowAgain = true;  // swings back once
    // From 80 percent of the time on, the swing has to stay within 2 percent of the target, so the
    // pinned end causes no visible snap.
    if (i >= 800) {
      ASSERT_NEAR(v, 1.0f, 0.02f) << "not settled at t=" << i / 1000.0;
    }
  }
  EXPECT_TRUE(above);
  EXPECT_TRUE(belowAgain);
}

TEST(EaseShapes, PunchKicksToOneThenSwingsBackToZero) {
  float peak = 0, trough = 0;
  int peakAt = 0;
  for (int i = 0; i <= 1000; ++i) {
    float v = Evaluate(Ease::Punch, static_cast<float>(i) / 1000.0f);
    // Strictly greater, so peakAt keeps the first sample that reaches the highest value.
    if (v > peak) {
      peak = v;
      peakAt = i;
    }
    trough = std::min(trough, v);
    if (i >= 850) {
      ASSERT_LT(std::abs(v), 0.05f) << "still swinging at t=" << i / 1000.0;
    }
  }
  // The true top may lie between two samples, hence 0.005 of slack.
  EXPECT_NEAR(peak, 1.0f, 0.005f);
  EXPECT_LT(peakAt, 200);  // the kick comes early
  EXPECT_LT(trough, -0.2f);
}

}  // namespace
