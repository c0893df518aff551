/*
 * Turns a normalised time into eased progress, and maps curve names to enum values and back.
 * Evaluate settles both ends and NaN itself and passes only times strictly between 0 and 1 to
 * Curve, which picks the formula. The only state kept between calls is the punch's peak, worked
 * out on first use.
 */
#include "platform/tween/ease.h"

#include <array>
#include <cmath>

namespace tov {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kBack = 1.70158f;             // overshoot of the back curves (about 10 %)
constexpr float kBackInOut = kBack * 1.525f;  // the same overshoot for each half
constexpr float kElasticStep = 2.0f * kPi / 3.0f;

// Four parabolas of equal steepness that meet at height 1: the first ends at t = 1/2.75 with
// 7.5625 / 2.75^2 = 1, the second dips to 0.75 around 1.5/2.75. Changing n, d or one offset alone
// opens a gap at the joints.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// A damped swing whose envelope (1 - t) forces the exact end value.
float SpringCurve(float t) {
  return 1.0f - std::cos(3.0f * kPi * t) * std::exp(-4.0f * t) * (1.0f - t);
}

// The sine crosses zero at every 0.2 of t, giving five half-swings of alternating sign, each
// smaller than the last.
float PunchShape(float t) { return std::sin(5.0f * kPi * t) * std::exp(-3.0f * t) * (1.0f - t); }

// Scales the punch so its first peak is 1: a punch of `amount` then really reaches it.
float PunchCurve(float t) {
  // Sampled at 2001 points on the first call, then kept. The envelope only falls, so the largest
  // sample lies in the first half-swing; a t between two samples may pass 1 by a hair.
  static const float peak = [] {
    float best = 0;
    for (int i = 0; i <= 2000; ++i)
      best = std::fmax(best, PunchShape(static_cast<float>(i) / 2000.0f));
    return best;
  }();
  return PunchShape(t) / peak;
}

// Expects 0 < t < 1. The InOut cases play the in-curve in the first half and its mirror image in
// the second, meeting at 0.5: InOutQuad gives 0.125 at t = 0.25 and 0.875 at 0.75.
float Curve(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: return 1.0f - std::pow(1.0f - t, 4.0f);
    case Ease::InOutQuart:
      return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 4.0f) / 2.0f;
    case Ease::InExpo: return std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::exp2(20.0f * t - 10.0f) / 2.0f
                      : (2.0f - std::exp2(-20.0f * t + 10.0f)) / 2.0f;
    case Ease::InSine: return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine: return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InBack: return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      if (t < 0.5f) {
        float u = 2.0f * t;
        return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
      }
      float u = 2.0f * t - 2.0f;
      return (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f) / 2.0f;
    }
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f
                      : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InElastic:
      return -std::exp2(10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * kElasticStep);
    // The 0.75 shift puts the sine at -1 when t is 0, so the curve starts from 0. Near 1 the
    // formula tends to about 1.0005, which Evaluate's pinned end hides.
    case Ease::OutElastic:
      return std::exp2(-10.0f * t) * std::sin((10.0f * t - 0.75f) * kElasticStep) + 1.0f;
    case Ease::Spring: return SpringCurve(t);
    case Ease::Punch: return PunchCurve(t);
  }
  return t;  // an out-of-range value read from data: behave as linear
}

// Indexed by the enumerator's value, so the order must follow Ease exactly: Linear comes after
// OutElastic, not first.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "InQuad",    "OutQuad",    "InOutQuad", "InCubic",   "OutCubic",  "InOutCubic", "InQuart",
    "OutQuart",  "InOutQuart", "InExpo",    "OutExpo",   "InOutExpo", "InSine",     "OutSine",
    "InOutSine", "InBack",     "OutBack",   "InOutBack", "InBounce",  "OutBounce",  "InOutBounce",
    "InElastic", "OutElastic", "Linear",    "Spring",    "Punch"};

}  // namespace

float Evaluate(Ease ease, float t) {
  // The ends are pinned rather than computed, so every curve lands exactly (InExpo's
  // formula, for one, gives 2^-10 at 0). NaN falls to the start.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return ease == Ease::Punch ? 0.0f : 1.0f;
  return Curve(ease, t);
}

std::string_view EaseName(Ease ease) {
  auto i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kNames[static_cast<std::size_t>(i)]
                                  : std::string_view("Linear");
}

// The match is exact and case-sensitive; an unknown or empty name gives nullopt.
std::optional<Ease> EaseFromName(std::string_view name) {
  for (int i = 0; i < kEaseCount; ++i)
    if (kNames[static_cast<std::size_t>(i)] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace tov
